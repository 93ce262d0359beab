/*
 * Turns the terminal program's arguments into one filled options struct, or throws EUsageError
 * with a message meant to be printed with the usage text. ParseTermOptions walks the arguments
 * once: SplitOption separates an inline value from its name, and ParseNumber checks a number
 * against the range kept with the option's name. Arguments that are no option are gathered on the
 * way and judged after the loop, when exactly one host must remain.
 */
#include "app/term/TermOptions.h"

#include <charconv>
#include <limits>

namespace harrowmark::app {

// The ranges and defaults here are plain text. The ranges are enforced by the constants in
// ParseTermOptions and the defaults come from TTermOptions, so a change there needs the same
// change here.
const char* const TermUsage =
    "usage: harrowmark-term [-4|-6] [--interval MS] [--timeout MS] [--size BYTES]\n"
    "                       [--count N] [--no-db] [--no-memo] [--dir FOLDER]\n"
    "                       [--window N] [--alert-loss PERCENT] [--alert-p95 MS]\n"
    "                       [--alert-hold N] [--alert-command PROGRAM] HOST\n"
    "  -4, -6          ping over IPv4 or IPv6 only (default: IPv6 for a host\n"
    "                  that has IPv6 addresses only, else IPv4)\n"
    "  --interval MS   time between two echo requests, 1000 to 99999 (default 5000)\n"
    "  --timeout MS    longest wait for a reply, 0 to 9999 (default 4000)\n"
    "  --size BYTES    payload size, 1 to 99 (default 32)\n"
    "  --count N       stop after N requests (default: until Ctrl+C)\n"
    "  --no-db         do not write rows to the log table\n"
    "  --no-memo       do not print a line per outcome\n"
    "  --dir FOLDER    folder of the log table, made when missing (default: the\n"
    "                  program's folder, or ~/.local/share/harrowmark when that\n"
    "                  is not writable)\n"
    "  --window N      outcomes the running statistics cover, 1 to 1000000 (default 100)\n"
    "  --alert-loss PERCENT  alert when the loss over the window reaches PERCENT, 1 to 100\n"
    "  --alert-p95 MS  alert when the 95th percentile of the round-trip time over\n"
    "                  the window reaches MS, 1 to 99999\n"
    "  --alert-hold N  outcomes a condition must hold before an alert is raised,\n"
    "                  and be absent before it is cleared, 1 to 10000 (default 3)\n"
    "  --alert-command PROGRAM  run PROGRAM (no shell, no arguments) on each alert\n"
    "                  and clear, with HARROWMARK_ALERT_* in its environment\n"
    "exit status: 0 when at least one echo reply came back, 1 when none did,\n"
    "2 for a bad command line or when errors kept every exchange from completing\n";

namespace {

// Both bounds are inclusive; Name is repeated in the error message.
struct TNumberOption {
    const char* Name;
    std::int32_t Minimum;
    std::int32_t Maximum;
};

std::int32_t ParseNumber(const TNumberOption& Option, const std::string& Text)
{
    std::int32_t Value = 0;
    // from_chars ignores the locale and accepts no leading blank or plus sign. It stops at the
    // first character that is no digit, so "50x" leaves End before the x and is refused below;
    // "99999999999" sets Error because it exceeds 32 bits.
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Text.empty() || Error != std::errc{} || End != Text.data() + Text.size() || Value < Option.Minimum ||
        Value > Option.Maximum) {
        throw EUsageError(std::string(Option.Name) + " needs a whole number from " +
                          std::to_string(Option.Minimum) + " to " + std::to_string(Option.Maximum) +
                          ", not '" + Text + "'");
    }
    return Value;
}

// Splits "--name=value" into name and value; other arguments have no value.
std::pair<std::string, std::optional<std::string>> SplitOption(const std::string& Arg)
{
    const auto Equals = Arg.find('=');
    // Only arguments starting with "--" are split, so a host containing '=' stays whole. The first
    // '=' divides: "--dir=a=b" gives "--dir" and "a=b".
    if (Arg.rfind("--", 0) != 0 || Equals == std::string::npos) return {Arg, std::nullopt};
    return {Arg.substr(0, Equals), Arg.substr(Equals + 1)};
}

}  // namespace

// A repeated option overrides the earlier one, except that -4 and -6 may not be mixed.
TTermOptions ParseTermOptions(const std::vector<std::string>& Args)
{
    static const TNumberOption Interval{"--interval", 1000, 99999};
    static const TNumberOption TimeOut{"--timeout", 0, 9999};
    static const TNumberOption Size{"--size", 1, 99};
    // The count has no upper limit of its own, only that of the 32-bit field.
    static const TNumberOption Count{"--count", 1, std::numeric_limits<std::int32_t>::max()};
    static const TNumberOption Window{"--window", 1, 1000000};
    static const TNumberOption AlertLoss{"--alert-loss", 1, 100};
    static const TNumberOption AlertP95{"--alert-p95", 1, 99999};
    static const TNumberOption AlertHold{"--alert-hold", 1, 10000};

    TTermOptions Options;
    // Holds every argument not taken as an option or its value, including a lone "-" and an empty
    // string.
    std::vector<std::string> Hosts;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const auto [Name, Inline] = SplitOption(Args[I]);
        // Must be called at most once per argument, since it may advance I. The init-captures are
        // there because C++17 lambdas cannot capture structured bindings by name.
        const auto Value = [&, &Name = Name, &Inline = Inline]() -> std::string {
            std::string Text = Inline ? *Inline : (I + 1 < Args.size() ? Args[++I] : std::string());
            // Covers both a missing following argument and an empty inline value such as
            // "--size=".
            if (Text.empty()) throw EUsageError(Name + " needs a value");
            return Text;
        };
        // Returns false because the --no-... switches turn a setting off; --help negates the
        // result.
        const auto Flag = [&Name = Name, &Inline = Inline]() {
            if (Inline) throw EUsageError(Name + " takes no value");
            return false;
        };
        if (Name == "--interval") Options.Interval = ParseNumber(Interval, Value());
        else if (Name == "--timeout") Options.TimeOut = ParseNumber(TimeOut, Value());
        else if (Name == "--size") Options.PacketSize = ParseNumber(Size, Value());
        else if (Name == "--count") Options.Count = ParseNumber(Count, Value());
        else if (Name == "--dir") Options.Dir = Value();
        else if (Name == "--window") Options.StatisticsWindow = static_cast<std::size_t>(ParseNumber(Window, Value()));
        else if (Name == "--alert-loss") Options.Alerts.LossPercent = ParseNumber(AlertLoss, Value());
        else if (Name == "--alert-p95") Options.Alerts.LatencyMs = ParseNumber(AlertP95, Value());
        else if (Name == "--alert-hold") Options.Alerts.Hold = ParseNumber(AlertHold, Value());
        else if (Name == "--alert-command") Options.AlertCommand = Value();
        else if (Name == "--no-db") Options.UpdateDB = Flag();
        else if (Name == "--no-memo") Options.UpdateMemo = Flag();
        else if (Name == "-4" || Name == "-6") {
            const TAddressFamily Family = Name == "-4" ? TAddressFamily::IPv4 : TAddressFamily::IPv6;
            // Repeating the same switch is accepted; only the opposite one is an error.
            if (Options.Family != TAddressFamily::Any && Options.Family != Family)
                throw EUsageError("-4 and -6 exclude each other");
            Options.Family = Family;
        }
        else if (Name == "--help" || Name == "-h") Options.Help = !Flag();
        else if (Name.size() > 1 && Name[0] == '-') throw EUsageError("unknown option " + Name);
        else Hosts.push_back(Name);
    }
    // Help needs no host, so it returns before the host checks. A bad option elsewhere on the line
    // has already thrown by now, even next to --help.
    if (Options.Help) return Options;
    if (Hosts.size() != 1) throw EUsageError(Hosts.empty() ? "no HOST given" : "more than one HOST given");
    Options.Host = Hosts.front();
    // Reached when the single host argument is an empty string, as from an unset quoted shell
    // variable.
    if (Options.Host.empty()) throw EUsageError("HOST is empty");
    return Options;
}

}  // namespace harrowmark::app
