/*
 * Turns the argument list into a TOptions in one pass from left to right, and holds the usage and
 * help texts. The first argument that is not an option becomes the folder; later ones join the -c
 * texts in one Sources list, which keeps the order of the command line. OptionValue reads the
 * options that take a value and moves the shared index past an argument it uses up. Out is filled
 * as the pass goes on, so after a false return it may hold part of the command line.
 */
#include "Options.h"

namespace cairnsql {

const char* const Usage =
    "usage: cairn-sql [OPTION]... FOLDER [SCRIPT-FILE | -]...\n";

const char* const HelpText =
    "Runs SQL statements against the Cairn tables in FOLDER, one after the other.\n"
    "They come from each -c and each SCRIPT-FILE in the order given, or from standard\n"
    "input for - or when none is given; on a terminal cairn-sql then prompts for them.\n"
    "\n"
    "  -c, --command STATEMENTS  run these statements (may be given more than once)\n"
    "  --format FORMAT       a query's rows as table, csv, json or tsv (default: table\n"
    "                        on a terminal, tsv otherwise)\n"
    "  --password TEXT       a password tried on every encrypted table opened\n"
    "                        (visible to other users: prefer -W or CAIRN_PASSWORD)\n"
    "  -W, --password-prompt ask for that password on the terminal, without echo\n"
    "  --accept-data-loss    let an ALTER TABLE go on where it loses rows or values\n"
    "                        (without it such an ALTER TABLE fails and changes nothing)\n"
    "  --help                show this text\n"
    "  --version             show the version\n"
    "\n"
    "EXPORT TABLE ... TO STDOUT (or TO \"-\") writes the export to standard output.\n"
    "Environment: CAIRN_PASSWORD, the password when no option gives one.\n"
    "\n"
    "Exit status: 0 every statement ran, 1 a statement failed, 2 a wrong command line,\n"
    "a missing FOLDER or an unreadable script; stopped by SIGINT or SIGTERM, it ends by\n"
    "that signal, and by SIGPIPE when standard output is closed.\n";

namespace {

// "--name=value" gives value; "--name" takes the next argument.
bool OptionValue(const std::vector<std::string>& Args, std::size_t& I, const std::string& Name, std::string& Value,
                 bool& Matched)
{
    const std::string& arg = Args[I];
    Matched = false;
    if (arg.rfind(Name + "=", 0) == 0) {
        Matched = true;
        Value = arg.substr(Name.size() + 1);
        return true;
    }
    // Neither form fits, as with --formatter against --format: the result is true with Matched
    // false, which the callers report as an unknown option.
    if (arg != Name) return true;
    Matched = true;
    // Matched stays true on this failure, so the caller can tell a missing value from an unknown
    // option.
    if (I + 1 >= Args.size()) return false;
    Value = Args[++I];
    return true;
}

bool ParseFormat(const std::string& Name, TFormat& Format)
{
    static const std::pair<const char*, TFormat> formats[] = {
        {"table", TFormat::Table}, {"csv", TFormat::Csv}, {"json", TFormat::Json}, {"tsv", TFormat::Tsv}};
    // Names must match exactly, so CSV is refused, and Format is then left as it was.
    for (const auto& [name, format] : formats)
        if (Name == name) {
            Format = format;
            return true;
        }
    return false;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& Args, TOptions& Out, std::string& Error)
{
    bool haveFolder = false;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        std::string value;
        bool matched = false;
        // A lone - counts as an operand, not an option; after -- a name such as -x.sql does too.
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            // The first is the folder; the scripts take their places among the -c.
            if (!haveFolder) {
                // Standard input cannot be the folder: leaving the loop with haveFolder unset ends
                // in "no FOLDER given", unless --help or --version came earlier.
                if (arg == "-") break;
                Out.Folder = arg;
                haveFolder = true;
            } else if (arg == "-") {
                Out.Sources.push_back({TSource::TKind::StandardInput, {}});
            } else {
                Out.Sources.push_back({TSource::TKind::File, arg});
            }
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help") {
            Out.Help = true;
        } else if (arg == "--version") {
            Out.Version = true;
        } else if (arg == "--accept-data-loss") {
            Out.AcceptDataLoss = true;
        } else if (arg == "-W" || arg == "--password-prompt") {
            // This branch must stay ahead of the --password prefix test below, which would take
            // --password-prompt and report it as unknown.
            Out.AskPassword = true;
        } else if (arg == "-c" || arg.rfind("--command", 0) == 0) {
            if (!OptionValue(Args, i, arg == "-c" ? "-c" : "--command", value, matched) || !matched) {
                Error = matched ? "-c needs the statements to run" : "unknown option " + arg;
                return false;
            }
            Out.Sources.push_back({TSource::TKind::Command, value});
        } else if (arg.rfind("--format", 0) == 0) {
            TFormat format{};
            if (!OptionValue(Args, i, "--format", value, matched) || !matched || !ParseFormat(value, format)) {
                Error = matched ? "--format takes table, csv, json or tsv" : "unknown option " + arg;
                return false;
            }
            Out.Format = format;
        } else if (arg.rfind("--password", 0) == 0) {
            if (!OptionValue(Args, i, "--password", value, matched) || !matched) {
                Error = matched ? "--password needs a value (or use -W to be asked for it)" : "unknown option " + arg;
                return false;
            }
            Out.Password = value;
        } else {
            Error = "unknown option " + arg;
            return false;
        }
    }
    // Tested before the folder, so --help works alone; a wrong option has already failed in the
    // loop.
    if (Out.Help || Out.Version) return true;
    if (!haveFolder) {
        Error = "no FOLDER given";
        return false;
    }
    // With a -c and no script, standard input is not read, since Sources is then not empty.
    if (Out.Sources.empty()) Out.Sources.push_back({TSource::TKind::StandardInput, {}});
    return true;
}

}  // namespace cairnsql
