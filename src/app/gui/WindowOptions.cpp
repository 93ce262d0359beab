/*
 * Reads the command line in two passes that share one walk, ForEachArgument, so both agree on
 * which arguments are the window's own. The first pass stores those and refuses unknown options of
 * two dashes; the second steps over them and refuses whatever else is left. Errors leave as
 * EWindowUsage, at the first argument that does not fit.
 */
#include "app/gui/WindowOptions.h"

namespace harrowmark::app {

const char* const WindowUsage =
    "usage: harrowmark [--dir FOLDER] [Qt options, such as -platform NAME or -style NAME]\n"
    "       harrowmark --help | --version\n"
    "Opens Harrowmark's window; every monitoring setting lives in the window.\n"
    "  --dir FOLDER  folder of the log table, made when missing (default: the\n"
    "                program's folder when this user may write there, else\n"
    "                ~/.local/share/harrowmark)\n"
    "  --help        print this text and exit\n"
    "  --version     print the version and exit\n";

namespace {

// Calls Take(Index) for the window's own arguments (a --dir's value too) and
// Other(Index) for every other argument.
template <typename TTake, typename TOther>
void ForEachArgument(const std::vector<std::string>& Args, TTake Take, TOther Other)
{
    // For "--dir", "/tmp", "-style", "x" this calls Take(0, "/tmp"), skips index 1 as already
    // used, then calls Other(2) and Other(3).
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& Arg = Args[I];
        if (Arg == "--dir") {
            // The next argument is the folder whatever it looks like, even with a dash in front.
            if (I + 1 >= Args.size() || Args[I + 1].empty()) throw EWindowUsage("--dir needs a folder");
            Take(I, Args[I + 1]);
            ++I;
        } else if (Arg.rfind("--dir=", 0) == 0) {
            // "--dir=" itself has 6 characters, so a longer argument has a value from index 6 on.
            if (Arg.size() == 6) throw EWindowUsage("--dir needs a folder");
            Take(I, Arg.substr(6));
        } else if (Arg == "--help" || Arg == "-h" || Arg == "--version") {
            Take(I, std::string());
        } else {
            Other(I);
        }
    }
}

}  // namespace

TWindowOptions ReadWindowOptions(const std::vector<std::string>& Args)
{
    TWindowOptions Options;
    ForEachArgument(
        Args,
        [&](std::size_t I, const std::string& Value) {
            if (Args[I] == "--help" || Args[I] == "-h") Options.Help = true;
            else if (Args[I] == "--version") Options.Version = true;
            else Options.Dir = Value;
        },
        [&](std::size_t I) {
            // One dash, or none (a value): perhaps Qt's, and RefuseLeftOptions
            // judges what Qt leaves. Qt has no option of two dashes.
            if (Args[I].rfind("--", 0) == 0) throw EWindowUsage("unknown option " + Args[I]);
        });
    return Options;
}

void RefuseLeftOptions(const std::vector<std::string>& Left)
{
    // The window's own arguments are still in the list, as Qt removes only those it knows, so Take
    // ignores them here.
    ForEachArgument(
        Left, [](std::size_t, const std::string&) {},
        [&](std::size_t I) {
            const std::string& Arg = Left[I];
            // The test for empty guards Arg[0]; an empty argument is reported as a word below.
            if (!Arg.empty() && Arg[0] == '-') throw EWindowUsage("unknown option " + Arg);
            throw EWindowUsage("harrowmark takes no argument '" + Arg + "'");
        });
}

}  // namespace harrowmark::app
