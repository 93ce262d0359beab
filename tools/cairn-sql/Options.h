#pragma once
// cairn-sql's command line: the options, the folder, and the sources of
// statements in the order given (each -c text, each script file, "-" for
// standard input; none given: standard input).

#include <optional>
#include <string>
#include <vector>

namespace cairnsql {

enum class TFormat { Table,
                     Csv,
                     Json,
                     Tsv };

struct TSource {
    enum class TKind { Command,
                       File,
                       StandardInput };
    TKind Kind = TKind::StandardInput;
    std::string Text;  // the -c statements, or the file's name
};

struct TOptions {
    std::string Folder;
    std::vector<TSource> Sources;
    // UTF-8 as given; empty when none was.
    std::optional<std::string> Password;
    bool AskPassword = false;
    bool AcceptDataLoss = false;
    std::optional<TFormat> Format;
    bool Help = false;
    bool Version = false;
};

// Parses the arguments after the program's name. A wrong command line gives
// the reason in Error and returns false.
bool ParseOptions(const std::vector<std::string>& Args, TOptions& Out, std::string& Error);

extern const char* const Usage;
extern const char* const HelpText;

}  // namespace cairnsql
