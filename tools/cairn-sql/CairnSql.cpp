// cairn-sql [--password TEXT] [--accept-data-loss] FOLDER [SCRIPT-FILE | -]
//
// Runs an SQL script (a file, or standard input for "-" or no file) against
// the tables of FOLDER, the way the query component does: statement by
// statement, each split off and parsed only after the previous one ran, so a
// statement sees what the ones before it did. A SELECT prints its result as
// an aligned table ending in "(<n> rows)"; after each other statement one
// line "<STATEMENT>: <n> rows affected" goes to standard output. An INSERT,
// UPDATE or DELETE that fails in the middle keeps the rows it did and says
// how many on standard error. The first error
// goes to standard error with the engine's message (a parse error names its
// line and column in the script) and ends the run with exit status 1; the
// statements before it keep their effect. Exit status 2 for a wrong usage or
// an unreadable script. An empty statement (two ';' in a row) is passed over.
//
// An ALTER TABLE that would lose rows or values fails and changes nothing,
// unless --accept-data-loss is given; what it then lost goes to standard
// error. Values of the columns it drops are lost without asking.
//
// SIGINT and SIGTERM stop the run cleanly: the statement running is
// abandoned (an ALTER TABLE leaves the table as it was and its temporary
// table removed), no later one runs, and the process then ends by the same
// signal, so the shell sees 130 or 143. A second signal ends it at once.
//
// The script is UTF-8 text (a byte-order mark at its start is skipped); the
// engine works in ISO-8859-1, and a script with a character outside it
// anywhere but in a comment is refused before any statement runs.
//
// --password names a password of encrypted tables: the session tries it on
// every encrypted table the script opens (a table the script creates
// encrypted adds its own).

#include "db/engine/core/Interrupted.h"
#include "db/engine/session/DataSession.h"
#include "db/sql/SqlConvertError.h"
#include "db/sql/cairnsq.h"
#include "platform/Latin1Text.h"
#include "ResultTable.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* Usage = "usage: cairn-sql [--password TEXT] [--accept-data-loss] FOLDER [SCRIPT-FILE | -]\n";

constexpr const char* Help =
    "Runs an SQL script against the Cairn tables in FOLDER, statement by statement.\n"
    "The script is read from SCRIPT-FILE, or from standard input for - or none.\n"
    "\n"
    "  --password TEXT       a password tried on every encrypted table the script opens\n"
    "  --accept-data-loss    let an ALTER TABLE go on where it loses rows or values\n"
    "                        (without it such an ALTER TABLE fails and changes nothing)\n"
    "  --help                show this text\n"
    "\n"
    "Exit status: 0 every statement ran, 1 a statement failed, 2 a wrong command line\n"
    "or an unreadable script; stopped by SIGINT or SIGTERM, it ends by that signal.\n";

struct TArguments {
    std::string Folder;
    std::string Script;  // empty or "-": standard input
    std::string Password;
    bool HasPassword = false;
    bool AcceptDataLoss = false;
    bool Help = false;
};

// The signal that asked the run to stop, 0 while none did.
volatile std::sig_atomic_t StopSignal = 0;

extern "C" void AskToStop(int Signal)
{
    StopSignal = Signal;
}

// The first SIGINT or SIGTERM asks the run to stop; the handler then goes
// (SA_RESETHAND), so a second one ends the process at once. No SA_RESTART: a
// read of the script that the signal breaks off ends early, and the run
// does not start.
void InstallStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = AskToStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Ends the process by the signal that stopped it, once everything is closed.
int EndByStopSignal()
{
    const int signal = StopSignal;
    std::cerr << "cairn-sql: stopped by signal " << signal << '\n';
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return 128 + signal;
}

bool ParseArguments(const std::vector<std::string>& Args, TArguments& Out)
{
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        if (Args[i] == "--password" && i + 1 < Args.size()) {
            Out.Password = harrowmark::platform::Utf8ToLatin1(Args[++i]);
            Out.HasPassword = true;
        }
        else if (Args[i] == "--accept-data-loss")
            Out.AcceptDataLoss = true;
        else if (Args[i] == "--help") {
            Out.Help = true;
            return true;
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

// What an ALTER TABLE that failed because it would lose data would have
// lost; empty while none did.
std::string RefusedLosses;

// Runs one statement; with AcceptDataLoss every loss of an ALTER TABLE is
// accepted and then told on standard error.
void RunStatement(cairn::TDataDirectory& Directory, const std::string& Text, const cairn::TSQLScanState& State,
                  bool AcceptDataLoss)
{
    cairn::TQueryStatement statement(Directory);
    if (AcceptDataLoss)
        statement.FDataLostCallback = [](cairn::TDataLossCause, const std::string&, bool& Continue, bool& StopAsking) {
            Continue = true;
            StopAsking = true;
        };
    cairnsql::TResultTable table(std::cout);
    statement.FResultSink = &table;
    try {
        statement.PrepareStatement(Text, State.LastLine, State.LastColumn);
        try {
            statement.ExecuteStatement();
        } catch (const cairn::ECairnEngineError&) {
            RefusedLosses = cairn::DescribeDataLosses(statement.DataQuery().FDataLosses);
            const std::uint8_t kind = statement.FStatementType;
            if (kind == cairn::scInsert || kind == cairn::scUpdate || kind == cairn::scDelete)
                std::cerr << cairn::StatementTypeName(kind) << ": " << statement.FRowsAffected
                          << " rows affected before the error\n";
            throw;
        }
    } catch (const cairn::EConvertError& error) {
        // A conversion error carries no position of its own: a number in
        // the statement knows where it stands, any other value the
        // statement it is in.
        const auto* inScript = dynamic_cast<const cairn::ESqlConvertError*>(&error);
        throw std::runtime_error(std::string(error.what()) + " at line " +
                                 std::to_string(inScript ? inScript->Line() : State.LastLine) + ", column " +
                                 std::to_string(inScript ? inScript->Column() : State.LastColumn));
    }
    if (statement.FStatementType == cairn::scSelect) {
        std::cout.flush();
        return;
    }
    const std::string name = cairn::StatementTypeName(statement.FStatementType);
    std::cout << name << ": " << statement.FRowsAffected << " rows affected" << std::endl;
    if (AcceptDataLoss && !statement.DataQuery().FDataLosses.empty())
        std::cerr << name << ": lost as accepted: "
                  << harrowmark::platform::Latin1ToUtf8(cairn::DescribeDataLosses(statement.DataQuery().FDataLosses))
                  << '\n';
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
    session.FInterruptRequested = [] { return StopSignal != 0; };
    const std::string& Folder = Arguments.Folder;
    cairn::TDataDirectory& directory = session.OpenDataDirectory(Folder, Folder, false);
    cairn::TSQLScanState state;
    std::vector<std::string> parameters;
    while (state.Offset < Script.size() && StopSignal == 0) {
        const std::string text = cairn::ExtractNextStatement(Script, state, false, parameters);
        if (!cairn::IsEmptyStatement(text)) RunStatement(directory, text, state, Arguments.AcceptDataLoss);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    InstallStopHandlers();
    TArguments arguments;
    if (!ParseArguments(std::vector<std::string>(argv + 1, argv + argc), arguments)) {
        std::cerr << Usage;
        return 2;
    }
    if (arguments.Help) {
        std::cout << Usage << '\n' << Help;
        return 0;
    }
    std::string script;
    if (!ReadScript(arguments.Script, script)) {
        std::cerr << "cairn-sql: cannot read " << arguments.Script << '\n';
        return 2;
    }
    int status = 0;
    try {
        if (StopSignal == 0) status = Run(arguments, script);
    } catch (const cairn::EInterrupted&) {
        // The statement that ran was abandoned; nothing to add.
    } catch (const std::exception& error) {
        const std::string message = error.what();
        std::cerr << harrowmark::platform::Latin1ToUtf8(message) << '\n';
        if (!RefusedLosses.empty()) {
            // An engine message has a bounded length: a long account is told whole here.
            if (message.find(RefusedLosses) == std::string::npos)
                std::cerr << "cairn-sql: it would lose " << harrowmark::platform::Latin1ToUtf8(RefusedLosses) << '\n';
            std::cerr << "cairn-sql: --accept-data-loss lets ALTER TABLE go on and lose that data\n";
        }
        status = 1;
    }
    if (StopSignal != 0) return EndByStopSignal();
    return status;
}
