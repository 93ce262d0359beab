/*
 * Runs statements one at a time on an engine session opened on the folder, sending rows and
 * exports to standard output. The constructor sets the password, the stop check and the export
 * hook before it opens the directory that the other methods use. Run clears what the last
 * statement left and calls Execute, which prepares and executes the statement and prints its
 * status. Failures leave as exceptions, conversion errors from Execute with a position added.
 */
#include "StatementRunner.h"

#include "QueryResult.h"
#include "StopSignals.h"

#include "db/engine/session/DataSession.h"
#include "db/engine/table/DirectoryTables.h"
#include "db/sql/SqlConvertError.h"
#include "db/sql/cairnsq.h"
#include "platform/Latin1Text.h"

#include <iostream>
#include <strings.h>
#include <utility>

namespace cairnsql {

namespace {

// The export targets that mean standard output.
bool IsStandardOutput(const std::string& FileName)
{
    // Stdout matches in any mix of cases, but stdout.csv does not.
    return FileName == "-" || ::strcasecmp(FileName.c_str(), "STDOUT") == 0;
}

void WriteOutput(const char* Data, std::size_t Length)
{
    std::cout.write(Data, static_cast<std::streamsize>(Length));
    if (!std::cout) throw EOutputClosed();
}

}  // namespace

TStatementRunner::TStatementRunner(const TOptions& Options, TFormat Format, std::string Password)
    : FOptions(Options), FFormat(Format)
{
    FEngine.Initialize();
    FSession = &FEngine.StartDataSession<cairn::TDataSession>(FEngine);
    if (!Password.empty()) FSession->FPasswords.Add(std::exchange(Password, {}));
    FSession->FInterruptRequested = [] { return StopRequested(); };
    FSession->FExportStreams = [this](const std::string& FileName) -> cairn::TDataSession::TExportWriter {
        if (!IsStandardOutput(FileName)) return nullptr;
        // Set when the writer is handed out, even if no data follows; Execute then keeps its
        // status line off standard output.
        FWroteOutput = true;
        return WriteOutput;
    };
    FDirectory = &FSession->OpenDataDirectory(Options.Folder, Options.Folder, false);
}

TStatementRunner::~TStatementRunner() = default;

bool TStatementRunner::InTransaction() const { return FDirectory->FInTransaction; }

void TStatementRunner::RollBack() { cairn::RollbackDirectoryTransaction(*FDirectory); }

void TStatementRunner::Run(const TStatement& Statement)
{
    FRefusedLosses.clear();
    FWroteOutput = false;
    FStarted = false;
    // This stands outside the try, so an error from the check does not get a position added here.
    if (Statement.Fault) cairn::CheckScriptText(FEngine, cairn::TScriptText{{}, Statement.Fault}, FOptions.Folder);
    try {
        Execute(Statement);
    } catch (const cairn::EConvertError& error) {
        // A conversion error carries no position of its own: a number in
        // the statement knows where it stands, any other value the
        // statement it is in.
        const auto* inScript = dynamic_cast<const cairn::ESqlConvertError*>(&error);
        throw std::runtime_error(std::string(error.what()) + " at line " +
                                 std::to_string(inScript ? inScript->Line() : Statement.Line) + ", column " +
                                 std::to_string(inScript ? inScript->Column() : Statement.Column));
    }
}

void TStatementRunner::Execute(const TStatement& Statement)
{
    cairn::TQueryStatement statement(*FDirectory);
    if (FOptions.AcceptDataLoss)
        statement.FDataLostCallback = [](cairn::TDataLossCause, const std::string&, bool& Continue, bool& StopAsking) {
            Continue = true;
            StopAsking = true;
        };
    statement.PrepareStatement(Statement.Text, Statement.TextLine, Statement.TextColumn);
#ifdef CAIRN_SQL_QUERY_RESULTS
    const std::unique_ptr<TResultSink> sink = MakeResultSink(FFormat, std::cout);
    // The result refers to the sink and the statement points to the result, so both have to
    // outlive ExecuteStatement.
    TQueryResult result(*sink);
    statement.FResultSink = &result;
#endif
    const std::uint8_t kind = statement.FStatementType;
    const std::string name = cairn::StatementTypeName(kind);
    try {
        statement.ExecuteStatement();
    } catch (const cairn::ECairnEngineError&) {
        // Copied out before the rethrow because the statement, which holds the losses, is
        // destroyed when the exception leaves.
        FRefusedLosses = cairn::DescribeDataLosses(statement.DataQuery().FDataLosses);
        if (statement.FTransactionRolledBack)
            std::cerr << "cairn-sql: the transaction was rolled back: none of its changes stay\n";
        else if (kind == cairn::scInsert || kind == cairn::scUpdate || kind == cairn::scDelete)
            std::cerr << name << ": " << statement.FRowsAffected << " rows affected before the error\n";
        // A plain rethrow keeps the exception's own type, which the handler in Run goes by.
        throw;
    }
    // A query's rows say what it did.
    if (kind == cairn::scSelect) {
        // Buffered rows may not have met a closed pipe yet; the flush makes that failure show
        // before the check.
        std::cout.flush();
        if (!std::cout) throw EOutputClosed();
        return;
    }
    // After an export to standard output the status goes to standard error, so that it does not
    // mix with the exported data.
    std::ostream& status = FWroteOutput ? std::cerr : std::cout;
    // Reached only when a statement other than a query has succeeded; after an error FStarted
    // keeps the false set in Run.
    FStarted = kind == cairn::scStartTransaction;
    if (kind == cairn::scStartTransaction || kind == cairn::scCommit || kind == cairn::scRollback)
        status << name << std::endl;
    else
        status << name << ": " << statement.FRowsAffected << " rows affected" << std::endl;
    if (!std::cout) throw EOutputClosed();
    if (FOptions.AcceptDataLoss && !statement.DataQuery().FDataLosses.empty())
        std::cerr << name << ": lost as accepted: "
                  << harrowmark::platform::Latin1ToUtf8(cairn::DescribeDataLosses(statement.DataQuery().FDataLosses))
                  << '\n';
}

}  // namespace cairnsql
