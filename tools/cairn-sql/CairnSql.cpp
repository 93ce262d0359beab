// cairn-sql [--password TEXT] FOLDER [SCRIPT-FILE | -]
//
// Runs an SQL script (a file, or standard input for "-" or no file) against
// the tables of FOLDER, the way the query component does: statement by
// statement, each split off and parsed only after the previous one ran, so a
// statement sees what the ones before it did. After each statement one line
// "<STATEMENT>: <n> rows affected" goes to standard output. The first error
// goes to standard error with the engine's message (a parse error names its
// line and column in the script) and ends the run with exit status 1; the
// statements before it keep their effect. Exit status 2 for a wrong usage or
// an unreadable script.
//
// The script is UTF-8 text (a byte-order mark at its start is skipped); the
// engine works in ISO-8859-1, and a script with a character outside it
// anywhere but in a comment is refused before any statement runs.
//
// --password names a password of encrypted tables: the session tries it on
// every encrypted table the script opens (a table the script creates
// encrypted adds its own).

#include "db/engine/session/DataSession.h"
#include "db/sql/cairnsq.h"
#include "platform/Latin1Text.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* Usage = "usage: cairn-sql [--password TEXT] FOLDER [SCRIPT-FILE | -]\n";

struct TArguments {
    std::string Folder;
    std::string Script;  // empty or "-": standard input
    std::string Password;
    bool HasPassword = false;
};

bool ParseArguments(const std::vector<std::string>& Args, TArguments& Out)
{
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        if (Args[i] == "--password" && i + 1 < Args.size()) {
            Out.Password = harrowmark::platform::Utf8ToLatin1(Args[++i]);
            Out.HasPassword = true;
        }
        else if (Args[i] == "-" || (!Args[i].empty() && Args[i][0] != '-'))
            positional.push_back(Args[i]);
        else
            return false;
    }
    if (positional.empty() || positional.size() > 2 || positional[0] == "-") return false;
    Out.Folder = positional[0];
    if (positional.size() == 2) Out.Script = positional[1];
    return true;
}

bool ReadScript(const std::string& Name, std::string& Text)
{
    std::stringstream buffer;
    if (Name.empty() || Name == "-") {
        buffer << std::cin.rdbuf();
    } else {
        std::ifstream file(Name, std::ios::binary);
        if (!file) return false;
        buffer << file.rdbuf();
    }
    Text = buffer.str();
    return true;
}

int Run(TArguments& Arguments, const std::string& Utf8Script)
{
    cairn::TDataEngine engine;
    engine.Initialize();
    const cairn::TScriptText converted = cairn::ScriptTextFromUtf8(Utf8Script);
    cairn::CheckScriptText(engine, converted, Arguments.Folder);
    const std::string& Script = converted.Latin1;
    auto& session = engine.StartDataSession<cairn::TDataSession>(engine);
    if (Arguments.HasPassword) session.FPasswords.Add(std::exchange(Arguments.Password, {}));
    const std::string& Folder = Arguments.Folder;
    cairn::TDataDirectory& directory = session.OpenDataDirectory(Folder, Folder, false);
    cairn::TSQLScanState state;
    std::vector<std::string> parameters;
    while (state.Offset < Script.size()) {
        const std::string text = cairn::ExtractNextStatement(Script, state, false, parameters);
        if (text.empty()) break;
        cairn::TQueryStatement statement(directory);
        statement.PrepareStatement(text, state.LastLine, state.LastColumn);
        statement.ExecuteStatement();
        std::cout << cairn::StatementTypeName(statement.FStatementType) << ": " << statement.FRowsAffected
                  << " rows affected" << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    TArguments arguments;
    if (!ParseArguments(std::vector<std::string>(argv + 1, argv + argc), arguments)) {
        std::cerr << Usage;
        return 2;
    }
    std::string script;
    if (!ReadScript(arguments.Script, script)) {
        std::cerr << "cairn-sql: cannot read " << arguments.Script << '\n';
        return 2;
    }
    try {
        return Run(arguments, script);
    } catch (const std::exception& error) {
        std::cerr << harrowmark::platform::Latin1ToUtf8(error.what()) << '\n';
        return 1;
    }
}
