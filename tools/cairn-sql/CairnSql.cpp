// cairn-sql [OPTION]... FOLDER [SCRIPT-FILE | -]...
//
// Runs SQL statements against the tables of FOLDER, statement by statement
// (StatementRunner.h): those of each -c and each script file in the order
// given, or of standard input for "-" or when none is given. Standard input
// is read as it comes, each statement running once its ';' has come; on a
// terminal cairn-sql prompts for the statements (Prompt.h).
//
// The first error goes to standard error, naming its input (the file, -c or
// standard input), the statement's number in it and where it starts, then
// the engine's message (a parse error names its own line and column), and
// ends the run with exit status 1; the statements before it keep their
// effect, but for those of a transaction still open, which is rolled back.
// At the prompt an error ends only its statement (and rolls back the
// transaction it was part of). A transaction without COMMIT or ROLLBACK at
// the end of the run is rolled back, said, and the exit status is 1. Exit status 2 for
// a wrong command line, a FOLDER that is no folder, or a script that cannot
// be read (a folder given as a script among them); nothing has run then. An
// empty statement (two ';' in a row) is passed over.
//
// The scripts and the -c texts are UTF-8 (a byte-order mark at the start is
// skipped); the engine works in ISO-8859-1, and one with a character outside
// it anywhere but in a comment is refused before any statement runs.
// Standard input, read as it comes, refuses just that statement.
//
// SIGINT and SIGTERM stop the run cleanly (StopSignals.h): the statement
// running is abandoned (an ALTER TABLE leaves the table as it was and its
// temporary table removed), no later one runs, and the process then ends by
// the same signal, so the shell sees 130 or 143. At the prompt Ctrl+C
// abandons the statement or the line and prompts again. A closed standard
// output ends the run by SIGPIPE, quietly.

#include "Options.h"
#include "Password.h"
#include "Prompt.h"
#include "StatementRunner.h"
#include "StopSignals.h"

#include "db/engine/core/Interrupted.h"
#include "platform/Latin1Text.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace cairnsql {

namespace {

// An input of statements as errors name it.
std::string SourceName(const TSource& Source, int CommandNumber, bool SeveralCommands)
{
    switch (Source.Kind) {
    case TSource::TKind::Command:
        return SeveralCommands ? "-c #" + std::to_string(CommandNumber) : "-c";
    case TSource::TKind::File: return Source.Text;
    case TSource::TKind::StandardInput: break;
    }
    return "standard input";
}

// Why the file cannot serve as a script; empty when it can.
std::string ScriptProblem(const std::string& Name)
{
    struct stat info {};
    if (::stat(Name.c_str(), &info) != 0) return "cannot read " + Name + ": no such file";
    if (S_ISDIR(info.st_mode)) return Name + " is a folder, not a script";
    if (::access(Name.c_str(), R_OK) != 0) return "cannot read " + Name + ": permission denied";
    return {};
}

// A statement as errors name it: its input, its number there and where it starts.
std::string PlaceText(const std::string& Name, const TStatement& Statement)
{
    return Name + ": statement " + std::to_string(Statement.Number) + " at line " + std::to_string(Statement.Line) +
           ", column " + std::to_string(Statement.Column);
}

bool ReadWhole(const TSource& Source, std::string& Text)
{
    if (Source.Kind == TSource::TKind::Command) {
        Text = Source.Text;
        return true;
    }
    std::ifstream file(Source.Text, std::ios::binary);
    std::stringstream buffer;
    if (!file || !(buffer << file.rdbuf())) return false;
    Text = buffer.str();
    return true;
}

class TRun {
public:
    TRun(const TOptions& Options, TFormat Format, std::string Password)
        : FOptions(Options), FRunner(Options, Format, std::move(Password))
    {
    }

    // Runs every source in order; the exit status. A transaction still open
    // at the end is rolled back, and that is an error.
    int RunSources()
    {
        const int status = RunEverySource();
        if (!FRunner.InTransaction()) return status;
        FRunner.RollBack();
        std::cerr << "cairn-sql: " << harrowmark::platform::Latin1ToUtf8(FStartedAt)
                  << ": START TRANSACTION has no COMMIT: the transaction was rolled back\n";
        return 1;
    }

private:
    int RunEverySource()
    {
        int commands = 0;
        int commandNumber = 0;
        for (const TSource& source : FOptions.Sources) commands += source.Kind == TSource::TKind::Command;
        std::vector<std::pair<std::string, std::string>> texts;  // of the files and -c, read before any runs
        for (const TSource& source : FOptions.Sources) {
            if (source.Kind == TSource::TKind::StandardInput) continue;
            std::string text;
            const std::string name =
                SourceName(source, source.Kind == TSource::TKind::Command ? ++commandNumber : 0, commands > 1);
            if (!ReadWhole(source, text)) {
                std::cerr << "cairn-sql: cannot read " << name << '\n';
                return 2;
            }
            if (!CheckText(name, text)) return 1;
            texts.emplace_back(name, std::move(text));
        }
        std::size_t next = 0;
        for (const TSource& source : FOptions.Sources) {
            bool ok = true;
            if (source.Kind != TSource::TKind::StandardInput) {
                TStatementStream stream;
                stream.Append(texts[next].second);
                ok = RunAll(texts[next++].first, stream);
            } else if (isatty(STDIN_FILENO)) {
                RunPrompt();
            } else {
                ok = RunStandardInput();
            }
            if (!ok) return 1;
            if (StopRequested()) break;
        }
        return 0;
    }

    // Refuses a text with a character outside ISO-8859-1 before any statement runs.
    bool CheckText(const std::string& Name, const std::string& Text)
    {
        TStatementStream stream;
        stream.Append(Text);
        while (const std::optional<TStatement> statement = stream.Next(true))
            if (statement->Fault) return RunOne(Name, *statement);
        return true;
    }

    bool RunAll(const std::string& Name, TStatementStream& Stream, bool AtEnd = true)
    {
        while (!StopRequested())
            if (const std::optional<TStatement> statement = Stream.Next(AtEnd)) {
                if (!RunOne(Name, *statement)) return false;
            } else {
                break;
            }
        return true;
    }

    // Reads what has come, without waiting for a line's end, and runs the
    // statements it ends. A signal breaks the read off (no SA_RESTART).
    bool RunStandardInput()
    {
        TStatementStream stream;
        std::string input;
        char chunk[65536];
        while (!StopRequested()) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) break;
            input.append(chunk, static_cast<std::size_t>(n));
            // A character cut off at the end waits for the rest of it.
            const std::size_t complete = CompleteUtf8Length(input);
            stream.Append(std::string_view(input).substr(0, complete));
            input.erase(0, complete);
            if (!RunAll("standard input", stream, false)) return false;
        }
        stream.Append(input);
        return StopRequested() || RunAll("standard input", stream);
    }

    // Errors end only their statement; Ctrl+C abandons the line or the
    // statement running; the end of input or SIGTERM ends the prompt.
    void RunPrompt()
    {
        TPrompt prompt(FOptions.Folder);
        TStatementStream stream;
        for (;;) {
            const std::optional<std::string> line = prompt.ReadLine(stream.Open());
            if (StopSignal() == SIGINT) {
                ResumeAfterInterrupt();
                stream.Discard();
                continue;
            }
            if (!line || StopRequested()) break;
            stream.Append(*line + '\n');
            while (const std::optional<TStatement> statement = stream.Next(false)) {
                RunOne("standard input", *statement);
                if (StopSignal() != SIGINT) continue;
                ResumeAfterInterrupt();
                std::cerr << "cairn-sql: statement abandoned\n";
                stream.Discard();
                break;
            }
            if (StopRequested()) break;
        }
    }

    // False after an error, which has been told.
    bool RunOne(const std::string& Name, const TStatement& Statement)
    {
        try {
            FRunner.Run(Statement);
            if (FRunner.Started()) FStartedAt = PlaceText(Name, Statement);
            return true;
        } catch (const cairn::EInterrupted&) {
            // The statement was abandoned; nothing to add.
            return true;
        } catch (const EOutputClosed&) {
            throw;
        } catch (const std::exception& error) {
            std::cout.flush();
            const std::string message = error.what();
            std::cerr << "cairn-sql: " << harrowmark::platform::Latin1ToUtf8(PlaceText(Name, Statement)) << ": "
                      << harrowmark::platform::Latin1ToUtf8(message) << '\n';
            const std::string& losses = FRunner.RefusedLosses();
            if (!losses.empty()) {
                // An engine message has a bounded length: a long account is told whole here.
                if (message.find(losses) == std::string::npos)
                    std::cerr << "cairn-sql: it would lose " << harrowmark::platform::Latin1ToUtf8(losses) << '\n';
                std::cerr << "cairn-sql: --accept-data-loss lets ALTER TABLE go on and lose that data\n";
            }
            return false;
        }
    }

    const TOptions& FOptions;
    TStatementRunner FRunner;
    std::string FStartedAt;  // where the open transaction began
};

// Exit status 2 and the reason, or 0 when every input can be used.
int CheckInputs(const TOptions& Options)
{
    struct stat info {};
    std::string problem;
    if (::stat(Options.Folder.c_str(), &info) != 0)
        problem = "no folder " + Options.Folder;
    else if (!S_ISDIR(info.st_mode))
        problem = Options.Folder + " is not a folder";
    for (const TSource& source : Options.Sources)
        if (problem.empty() && source.Kind == TSource::TKind::File) problem = ScriptProblem(source.Text);
    if (problem.empty()) return 0;
    std::cerr << "cairn-sql: " << problem << '\n';
    return 2;
}

// The password, ISO-8859-1; the option first, then the question, then the
// environment.
bool FindPassword(const TOptions& Options, std::string& Password)
{
    std::optional<std::string> password = Options.Password;
    if (!password && Options.AskPassword) {
        password = AskPassword("Password: ");
        if (!password) {
            std::cerr << "cairn-sql: -W needs a terminal to ask for the password on\n";
            return false;
        }
    }
    if (!password) password = EnvironmentPassword();
    if (password) Password = harrowmark::platform::Utf8ToLatin1(*password);
    return true;
}

int Main(int argc, char** argv)
{
    InstallStopHandlers();
    TOptions options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "cairn-sql: " << error << '\n'
                  << Usage;
        return 2;
    }
    if (options.Help) {
        std::cout << Usage << '\n'
                  << HelpText;
        return 0;
    }
    if (options.Version) {
        std::cout << "cairn-sql (Harrowmark) " << HARROWMARK_VERSION << '\n';
        return 0;
    }
    if (const int status = CheckInputs(options); status != 0) return status;
    std::string password;
    if (!FindPassword(options, password)) return 2;
    const TFormat format = options.Format.value_or(isatty(STDOUT_FILENO) ? TFormat::Table : TFormat::Tsv);
    int status = 0;
    bool outputClosed = false;
    try {
        if (!StopRequested()) {
            TRun run(options, format, std::move(password));
            status = run.RunSources();
        }
    } catch (const EOutputClosed&) {
        outputClosed = true;
    } catch (const std::exception& error) {
        // The folder could not be opened as a database.
        std::cerr << "cairn-sql: " << harrowmark::platform::Latin1ToUtf8(error.what()) << '\n';
        status = 1;
    }
    if (outputClosed) return EndBySignal(SIGPIPE);
    if (StopRequested()) {
        std::cerr << "cairn-sql: stopped by signal " << StopSignal() << '\n';
        return EndBySignal(StopSignal());
    }
    return status;
}

}  // namespace

}  // namespace cairnsql

int main(int argc, char** argv)
{
    return cairnsql::Main(argc, argv);
}
