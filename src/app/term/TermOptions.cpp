/*
 * Turns the argument list into a TTermOptions or raises EUsageError. ParseTermOptions walks the
 * arguments once: SplitOption cuts each into name and value, and the small parsers check a value
 * by itself against its range or syntax. Whatever depends on more than one option waits until the
 * walk is over, so that the order of the options does not matter: the short alert rules, the
 * interval of a path view, the remote metrics address and the modes that exclude each other.
 * Errors of the rule and target parsers are turned into EUsageError, so a caller has one type to
 * catch for a bad command line.
 */
#include "app/term/TermOptions.h"

#include "app/core/ProbeTarget.h"
#include "app/history/HistoryTime.h"
#include "platform/net/Net.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <cmath>
#include <limits>

namespace harrowmark::app {

// The ranges and defaults are plain text here. A change to a TNumberOption in ParseTermOptions, to
// HoldShort or to an initial value in TTermOptions has to be repeated in this text.
const char* const TermUsage =
    "usage: harrowmark-term [-4|-6] [-c COUNT] [-i SECONDS] [-W SECONDS] [-s BYTES]\n"
    "                       [--interval MS] [--timeout MS] [--size BYTES] [--count N]\n"
    "                       [--no-db] [--no-memo] [--dir FOLDER] [--window N] [--slow MS]\n"
    "                       [--alert RULE]... [--alert-rules FILE] [--alert-loss PERCENT]\n"
    "                       [--alert-p95 MS] [--alert-hold N] [--alert-command PROGRAM]\n"
    "                       [--path] [--json] [--diagnose]\n"
    "                       [--metrics-listen [ADDRESS:]PORT] [--metrics-allow-remote] HOST\n"
    "       harrowmark-term --outages [--from TIME] [--to TIME] [--dir FOLDER] HOST\n"
    "       harrowmark-term --evidence DIR [--from TIME] [--to TIME] [--dir FOLDER] HOST\n"
    "  -4, -6          ping over IPv4 or IPv6 only (default: IPv6 for a host\n"
    "                  that has IPv6 addresses only, else IPv4)\n"
    "  -i SECONDS, --interval MS\n"
    "                  time between two echo requests, 0.2 to 99.999 s or 200 to\n"
    "                  99999 ms (default 5 s); the first goes out at once\n"
    "  -W SECONDS, --timeout MS\n"
    "                  longest wait for a reply, 0 to 9.999 s or 0 to 9999 ms\n"
    "                  (default 4 s)\n"
    "  -s BYTES, --size BYTES  payload size, 1 to 99 (default 32)\n"
    "  -c COUNT, --count COUNT stop after COUNT requests (default: until Ctrl+C)\n"
    "  --no-db         do not write rows to the log table\n"
    "  --no-memo       do not print a line per outcome\n"
    "  --dir FOLDER    folder of the log table, made when missing (default: the\n"
    "                  program's folder, or ~/.local/share/harrowmark when that\n"
    "                  is not writable)\n"
    "  --window N      outcomes the running statistics cover, 1 to 1000000 (default 100)\n"
    "  --slow MS       replies slower than MS count as slow in the statistics,\n"
    "                  1 to 99999 (default 100)\n"
    "  --alert RULE    an alert rule, e.g. 'loss:100 warn=5 crit=20 raise=3 clear=5\n"
    "                  renotify=300': KIND[:N] then warn= and/or crit= (the\n"
    "                  thresholds of the warning and critical levels), raise= and\n"
    "                  clear= (outcomes at a level before it is raised, below it\n"
    "                  before it is lowered; default 1) and renotify= (seconds\n"
    "                  between reminders while a level holds; default 0: none).\n"
    "                  KIND: loss:N (loss % of the last N outcomes), p95:N (95th\n"
    "                  percentile of their round trips, ms), lost:M (how many of\n"
    "                  the last M were lost), run (losses in a row), rtt (the\n"
    "                  latest round trip, ms), route:N (route changes in the last\n"
    "                  N rounds, with --path); N defaults to 100. One rule per\n"
    "                  kind: a later one replaces an earlier one\n"
    "  --alert-rules FILE  read rules from FILE, one a line as for --alert ('#'\n"
    "                  starts a comment)\n"
    "  --alert-loss PERCENT  short for --alert 'loss:WINDOW crit=PERCENT raise=HOLD\n"
    "                  clear=HOLD' (WINDOW from --window), 1 to 100\n"
    "  --alert-p95 MS  the same for p95, 1 to 99999\n"
    "  --alert-hold N  HOLD of the two above, 1 to 10000 (default 3)\n"
    "  --alert-command PROGRAM  run PROGRAM (no shell, no arguments) on each alert,\n"
    "                  reminder and clear, with HARROWMARK_ALERT_* in its environment\n"
    "  --path          show the path to HOST (a probe target's host) hop by hop\n"
    "                  instead: rounds of probes\n"
    "                  with rising time to live, -c rounds, -i between rounds\n"
    "                  (default 1 s), -W the wait for a round's answers; route\n"
    "                  changes go to the table harrowmark_routes in --dir\n"
    "                  (none with --no-db)\n"
    "HOST may be tcp://HOST:PORT: each request is then a TCP connection to PORT,\n"
    "                  timed to the handshake; TcpOpen counts as received,\n"
    "                  TcpRefused, TcpTimeOut and TcpUnreachable as lost\n"
    "HOST may be udp://HOST:PORT: each request is then a DNS query to PORT;\n"
    "                  UdpReply (its answer) counts as received, UdpRefused,\n"
    "                  UdpTimeOut, UdpBadReply and UdpUnreachable as lost\n"
    "HOST may be http://HOST[:PORT][/PATH] or https://...: each request is then a\n"
    "                  GET, timed to the answer's first byte, its word Http and\n"
    "                  the status (Http200); a status below 400 counts as\n"
    "                  received; HttpRefused, HttpTimeOut, HttpBadCert (the\n"
    "                  certificate does not verify), HttpBadReply and HttpFailed\n"
    "                  as lost. Refusals are counted apart from timeouts\n"
    "  --outages       monitor nothing: list the outages of HOST in the log table\n"
    "                  (each stretch where probes were lost) to standard output\n"
    "  --evidence DIR  monitor nothing: write the evidence pack of HOST (rows.csv,\n"
    "                  rows.json, graph.png, report.pdf) into DIR\n"
    "  --from TIME, --to TIME  the range --outages or --evidence covers, local time as\n"
    "                  yyyy-mm-dd[ hh:mm[:ss]] (default: the whole log up to now)\n"
    "  --json          write one JSON object per outcome to standard output, one\n"
    "                  per line, in place of the memo lines, and the closing\n"
    "                  statistics as a last one\n"
    "  --diagnose      check, one line each, what a ping to HOST needs (the name\n"
    "                  and a route for IPv4 and IPv6, the sockets, the group\n"
    "                  range, the capability, one echo) and say what to do;\n"
    "                  exit status 0 when the echo came back, else 2\n"
    "  --metrics-listen [ADDRESS:]PORT  serve the counters, the running statistics\n"
    "                  and the alert states at http://ADDRESS:PORT/metrics for\n"
    "                  Prometheus (ADDRESS numeric, IPv6 in brackets; default\n"
    "                  127.0.0.1; PORT 0: any free port, named on standard error)\n"
    "  --metrics-allow-remote  let --metrics-listen take an address that is not\n"
    "                  a loopback one (anyone who reaches it reads the figures)\n"
    "The statistics go to standard output when the program stops (COUNT reached,\n"
    "Ctrl+C); errors and alerts go to standard error.\n"
    "exit status: 0 when at least one echo reply came back, 1 when none did,\n"
    "2 for a bad command line, a host that does not resolve, or when errors kept\n"
    "every exchange from completing\n";

namespace {

// A numeric option and its limits, both inclusive. Name goes into the error message as it stands.
// For an option given in seconds the limits are still milliseconds, the unit the result is stored
// in.
struct TNumberOption {
    const char* Name;
    std::int32_t Minimum;
    std::int32_t Maximum;
};

// Milliseconds as seconds with no more decimals than needed: 200 -> "0.2".
std::string SecondsText(std::int32_t Ms)
{
    std::string Text = std::to_string(Ms / 1000);
    if (const std::int32_t Fraction = Ms % 1000; Fraction != 0) {
        // Adding 1000 keeps the leading zeros of the fraction: 50 becomes "1050", then "050", then
        // "05", so 2050 ms reads "2.05". The loop that strips zeros must end, because a fraction
        // of 0 never gets here.
        std::string Digits = std::to_string(1000 + Fraction).substr(1);
        while (Digits.back() == '0') Digits.pop_back();
        Text += "." + Digits;
    }
    return Text;
}

std::int32_t ParseNumber(const TNumberOption& Option, const std::string& Text)
{
    std::int32_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // from_chars stops at the first character that is not part of the number, so "12x" parses as
    // 12 and only the check of End refuses it. A number too large for 32 bits comes back as an
    // error, not as a wrapped value.
    if (Text.empty() || Error != std::errc{} || End != Text.data() + Text.size() || Value < Option.Minimum ||
        Value > Option.Maximum) {
        throw EUsageError(std::string(Option.Name) + " needs a whole number from " +
                          std::to_string(Option.Minimum) + " to " + std::to_string(Option.Maximum) +
                          ", not '" + Text + "'");
    }
    return Value;
}

// Seconds with a fraction, as the system's ping takes them, in whole
// milliseconds within the option's range (given in milliseconds).
std::int32_t ParseSeconds(const TNumberOption& Option, const std::string& Text)
{
    double Seconds = 0;
    // The fixed format takes no exponent: "1e3" stops at the "e" and fails the check of End below.
    const auto [End, Error] =
        std::from_chars(Text.data(), Text.data() + Text.size(), Seconds, std::chars_format::fixed);
    // Rounding comes before the range check, so the limits apply to the value that is stored:
    // "0.1996" becomes 200 ms and passes for -i, while "0.1994" becomes 199 and is refused.
    const double Ms = std::round(Seconds * 1000);
    // from_chars also reads "inf" and "nan". A NaN compares false with both limits and would slip
    // through them, hence the isfinite test.
    if (Text.empty() || Error != std::errc{} || End != Text.data() + Text.size() || !std::isfinite(Ms) ||
        Ms < Option.Minimum || Ms > Option.Maximum) {
        throw EUsageError(std::string(Option.Name) + " needs a number of seconds from " +
                          SecondsText(Option.Minimum) + " to " + SecondsText(Option.Maximum) + ", not '" + Text +
                          "'");
    }
    // The cast cannot overflow, as Ms is a whole number between the two 32-bit limits by now.
    return static_cast<std::int32_t>(Ms);
}

// The short options that take a value, as the system's ping spells them.
bool ShortWithValue(const std::string& Name)
{
    return Name == "-c" || Name == "-i" || Name == "-W" || Name == "-s";
}

// Splits "--name=value" and "-cVALUE" into name and value; other arguments
// have no value.
std::pair<std::string, std::optional<std::string>> SplitOption(const std::string& Arg)
{
    // "-c3" gives "-c" and "3". A bare "-c" is only two characters long and falls through without
    // a value, so that the caller takes the next argument.
    if (Arg.size() > 2 && Arg[0] == '-' && Arg[1] != '-' && ShortWithValue(Arg.substr(0, 2)))
        return {Arg.substr(0, 2), Arg.substr(2)};
    const auto Equals = Arg.find('=');
    if (Arg.rfind("--", 0) != 0 || Equals == std::string::npos) return {Arg, std::nullopt};
    return {Arg.substr(0, Equals), Arg.substr(Equals + 1)};
}

TAlertRule ParseRuleOption(const std::string& Name, const std::string& Text)
{
    // Name is put in front of the rule parser's message, so the user sees which option held the
    // bad rule.
    try {
        return ParseAlertRule(Text);
    } catch (const EAlertRuleError& Error) {
        throw EUsageError(Name + ": " + Error.what());
    }
}

void ReadRulesFile(const std::string& Path, std::vector<TAlertRule>& Rules)
{
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    // An empty file makes this insertion set the fail bit of Text, not of File. Text is not
    // tested, so an empty file is not reported as unreadable.
    if (File) Text << File.rdbuf();
    if (!File || File.bad()) throw EUsageError("--alert-rules: cannot read " + Path);
    try {
        // The rules go into the same list as those of --alert, through the same SetAlertRule, so
        // between the two options the one further right wins for a kind.
        for (const TAlertRule& Rule : ParseAlertRules(Text.str())) SetAlertRule(Rules, Rule);
    } catch (const EAlertRuleError& Error) {
        throw EUsageError("--alert-rules " + Path + ", " + Error.what());
    }
}

double ParseTime(const std::string& Name, const std::string& Text)
{
    // A stamp is returned as the history code gives it, so it can be compared with the other end
    // of the range and passed to a query unchanged.
    const auto Stamp = ParseHistoryTime(Text);
    if (!Stamp) throw EUsageError(Name + " must be a local time as yyyy-mm-dd[ hh:mm[:ss]], not " + Text);
    return *Stamp;
}

// "PORT", "ADDRESS:PORT" or "[IPv6]:PORT"; "localhost" is 127.0.0.1.
TTermOptions::TListen ParseListen(const std::string& Text)
{
    // The name is worded to fit ParseNumber's message: "--metrics-listen's port needs a whole
    // number from 0 to 65535". The upper limit also makes the cast to 16 bits below lossless.
    static const TNumberOption Port{"--metrics-listen's port", 0, 65535};
    TTermOptions::TListen Listen;
    std::string PortText = Text;
    // The last colon parts address and port, since an IPv6 address has colons of its own:
    // "[::1]:9400" gives "[::1]" and "9400". Without a colon the whole text is the port and
    // Address keeps its default, 127.0.0.1.
    if (const auto Colon = Text.rfind(':'); Colon != std::string::npos) {
        Listen.Address = Text.substr(0, Colon);
        PortText = Text.substr(Colon + 1);
        // The size test keeps a lone "[" from matching as both brackets. An address that still has
        // a colon but no brackets is refused, because in "::1:9400" the port cannot be told from
        // the last group of the address.
        if (Listen.Address.size() > 1 && Listen.Address.front() == '[' && Listen.Address.back() == ']')
            Listen.Address = Listen.Address.substr(1, Listen.Address.size() - 2);
        else if (Listen.Address.find(':') != std::string::npos)
            throw EUsageError("--metrics-listen needs an IPv6 address in brackets, as [::1]:9400, not '" + Text +
                              "'");
        if (Listen.Address == "localhost") Listen.Address = "127.0.0.1";
    }
    Listen.Port = static_cast<std::uint16_t>(ParseNumber(Port, PortText));
    // The result has three states: no value for text that is not a numeric address, else whether
    // it is loopback. Only the first is refused here; an address open to other machines has to
    // wait, as --metrics-allow-remote may still follow.
    if (!platform::IsLoopbackAddress(Listen.Address))
        throw EUsageError("--metrics-listen needs a numeric address, not '" + Listen.Address + "'");
    return Listen;
}

}  // namespace

TTermOptions ParseTermOptions(const std::vector<std::string>& Args)
{
    // 200 ms is the shortest interval the system's ping allows an ordinary user.
    static const TNumberOption Interval{"--interval", 200, 99999};
    // The short and long spellings have the same limits and differ in Name, so that a message
    // quotes the option the user typed. Change the limits of both together.
    static const TNumberOption IntervalSeconds{"-i", 200, 99999};
    static const TNumberOption TimeOut{"--timeout", 0, 9999};
    static const TNumberOption TimeOutSeconds{"-W", 0, 9999};
    static const TNumberOption Size{"--size", 1, 99};
    static const TNumberOption ShortSize{"-s", 1, 99};
    static const TNumberOption Count{"--count", 1, std::numeric_limits<std::int32_t>::max()};
    static const TNumberOption ShortCount{"-c", 1, std::numeric_limits<std::int32_t>::max()};
    static const TNumberOption Window{"--window", 1, 1000000};
    static const TNumberOption Slow{"--slow", 1, 99999};
    static const TNumberOption AlertLoss{"--alert-loss", 1, 100};
    static const TNumberOption AlertP95{"--alert-p95", 1, 99999};
    static const TNumberOption AlertHold{"--alert-hold", 1, 10000};

    TTermOptions Options;
    // Arguments that are not options are collected and counted after the walk, so HOST may stand
    // before, between or after the options.
    std::vector<std::string> Hosts;
    // Needed because the value alone does not tell: an explicit "-i 5" stores the same 5000 as the
    // default, yet must not be replaced by the 1000 of a path view.
    bool IntervalGiven = false;
    bool AllowRemote = false;
    // The short forms are only noted during the walk. Their rules also need --window and
    // --alert-hold, which may come later on the line.
    std::optional<std::int32_t> LossShort, P95Short;
    std::int32_t HoldShort = 3;
    // A repeated option overwrites the earlier value, so "-c 3 --count 5" gives 5. The alert rules
    // are kept by kind instead, and -4 with -6 is an error.
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const auto [Name, Inline] = SplitOption(Args[I]);
        const auto Value = [&, &Name = Name, &Inline = Inline]() -> std::string {
            std::string Text = Inline ? *Inline : (I + 1 < Args.size() ? Args[++I] : std::string());
            if (Text.empty()) throw EUsageError(Name + " needs a value");
            return Text;
        };
        // Returns false so that a switch can be set in one expression: --no-db stores the result
        // as it is, and a switch that turns something on stores its negation. Refuses "--json=yes"
        // and the like.
        const auto Flag = [&Name = Name, &Inline = Inline]() {
            if (Inline) throw EUsageError(Name + " takes no value");
            return false;
        };
        if (Name == "--interval" || Name == "-i") {
            // Only the chosen arm of the conditional runs, so Value still consumes a single
            // argument.
            Options.Interval = Name == "-i" ? ParseSeconds(IntervalSeconds, Value()) : ParseNumber(Interval, Value());
            IntervalGiven = true;
        } else if (Name == "--timeout") Options.TimeOut = ParseNumber(TimeOut, Value());
        else if (Name == "-W") Options.TimeOut = ParseSeconds(TimeOutSeconds, Value());
        else if (Name == "--size") Options.PacketSize = ParseNumber(Size, Value());
        else if (Name == "-s") Options.PacketSize = ParseNumber(ShortSize, Value());
        else if (Name == "--count") Options.Count = ParseNumber(Count, Value());
        else if (Name == "-c") Options.Count = ParseNumber(ShortCount, Value());
        else if (Name == "--dir") Options.Dir = Value();
        else if (Name == "--window") Options.StatisticsWindow = static_cast<std::size_t>(ParseNumber(Window, Value()));
        else if (Name == "--slow") Options.SlowThresholdMs = ParseNumber(Slow, Value());
        else if (Name == "--alert") SetAlertRule(Options.AlertRules, ParseRuleOption(Name, Value()));
        else if (Name == "--alert-rules") ReadRulesFile(Value(), Options.AlertRules);
        else if (Name == "--alert-loss") LossShort = ParseNumber(AlertLoss, Value());
        else if (Name == "--alert-p95") P95Short = ParseNumber(AlertP95, Value());
        else if (Name == "--alert-hold") HoldShort = ParseNumber(AlertHold, Value());
        else if (Name == "--alert-command") Options.AlertCommand = Value();
        else if (Name == "--no-db") Options.UpdateDB = Flag();
        else if (Name == "--no-memo") Options.UpdateMemo = Flag();
        else if (Name == "--path") Options.Path = !Flag();
        else if (Name == "--outages") Options.Outages = !Flag();
        else if (Name == "--evidence") Options.Evidence = Value();
        else if (Name == "--from") Options.From = ParseTime(Name, Value());
        else if (Name == "--to") Options.To = ParseTime(Name, Value());
        else if (Name == "--json") Options.Json = !Flag();
        else if (Name == "--diagnose") Options.Diagnose = !Flag();
        else if (Name == "--metrics-listen") Options.MetricsListen = ParseListen(Value());
        else if (Name == "--metrics-allow-remote") AllowRemote = !Flag();
        else if (Name == "-4" || Name == "-6") {
            const TAddressFamily Family = Name == "-4" ? TAddressFamily::IPv4 : TAddressFamily::IPv6;
            // Repeating the same family is allowed; only a different one after the first is
            // refused.
            if (Options.Family != TAddressFamily::Any && Options.Family != Family)
                throw EUsageError("-4 and -6 exclude each other");
            Options.Family = Family;
        } else if (Name == "--help" || Name == "-h") Options.Help = !Flag();
        else if (Name.size() > 1 && Name[0] == '-') throw EUsageError("unknown option " + Name);
        else Hosts.push_back(Name);
    }
    // Help skips the checks below, so it needs no HOST. An error found during the walk is still
    // raised, even with --help on the line.
    if (Options.Help) return Options;
    // Each short form becomes a rule with a critical level only: "--alert-loss 20 --window 50"
    // gives loss over 50 outcomes, critical at 20, with both holds at 3. Set after the walk, it
    // replaces a rule of the same kind from --alert or --alert-rules wherever that stood on the
    // line.
    for (const auto& [Kind, Threshold] : {std::pair{TAlertRuleKind::Loss, LossShort}, {TAlertRuleKind::P95, P95Short}}) {
        if (!Threshold) continue;
        TAlertRule Rule;
        Rule.Kind = Kind;
        Rule.Window = Options.StatisticsWindow;
        Rule.Critical = *Threshold;
        Rule.RaiseHold = Rule.ClearHold = HoldShort;
        SetAlertRule(Options.AlertRules, Rule);
    }
    // Rounds of a path view are as frequent as the system's own path tools'.
    if (Options.Path && !IntervalGiven) Options.Interval = 1000;
    // The dereference relies on ParseListen, which has already refused any address for which
    // IsLoopbackAddress gives no value.
    if (Options.MetricsListen && !AllowRemote && !*platform::IsLoopbackAddress(Options.MetricsListen->Address)) {
        throw EUsageError("--metrics-listen " + Options.MetricsListen->Address +
                          " is not a loopback address: other machines could read the figures; add "
                          "--metrics-allow-remote to serve them");
    }
    if (Hosts.size() != 1) throw EUsageError(Hosts.empty() ? "no HOST given" : "more than one HOST given");
    Options.Host = Hosts.front();
    // An empty argument has no leading "-" and so lands in Hosts; it passes the count above and is
    // caught here.
    if (Options.Host.empty()) throw EUsageError("HOST is empty");
    try {
        // Called for its check alone: the result is dropped and Host keeps the text as typed, to
        // be parsed again where it is used.
        ParseProbeTarget(Options.Host);
    } catch (const EProbeTargetError& Error) {
        throw EUsageError(Error.what());
    }
    if ((Options.Outages || !Options.Evidence.empty()) && Options.Path)
        throw EUsageError("--path excludes --outages and --evidence");
    if (Options.Outages && !Options.Evidence.empty()) throw EUsageError("--outages and --evidence exclude each other");
    // A range is refused where no mode would read it, rather than dropped without a word.
    if ((Options.From || Options.To) && !Options.Outages && Options.Evidence.empty())
        throw EUsageError("--from and --to go with --outages or --evidence");
    // Equal ends are accepted. With one end missing there is nothing to compare here.
    if (Options.From && Options.To && *Options.From > *Options.To) throw EUsageError("--from is after --to");
    return Options;
}

}  // namespace harrowmark::app
