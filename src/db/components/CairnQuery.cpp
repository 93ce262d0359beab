/*
 * Holds an SQL script as lines and runs it one statement at a time. A change of the lines goes
 * through SQLChanged, which drops the old statement, converts the text and cuts its first
 * statement. ExecSQL then drives RunScript, which alternates RunStatement with CutNextStatement
 * until the text is used up. Both sides share the scan position: FPosition stands after the
 * current statement and FStatementStart before it, which is what makes a retry possible.
 */
#include "db/components/CairnQuery.h"

#include "db/components/CairnDatabase.h"
#include "db/components/ComponentErrors.h"
#include "db/engine/cairneng.h"
#include "db/sql/cairnsq.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::Latin1ToUtf8;

TCairnQuery::TCairnQuery()
{
    // Sets up the scan state for an empty script: with no lines the text is empty, and the cutting
    // loop ends after one pass because offset 0 is not below size 0.
    SQLChanged();
}

TCairnQuery::~TCairnQuery()
{
    Close();
    Unprepare();
}

void TCairnQuery::AddSQL(const std::string& Line)
{
    FSQL.push_back(Line);
    // The whole script is converted and cut again for each added line, so SetSQL is the cheaper
    // way to load many lines.
    SQLChanged();
}

void TCairnQuery::ClearSQL()
{
    FSQL.clear();
    SQLChanged();
}

void TCairnQuery::SetSQL(std::vector<std::string> Lines)
{
    FSQL = std::move(Lines);
    SQLChanged();
}

std::string TCairnQuery::Text() const
{
    std::string Result;
    for (const std::string& Line : FSQL) Result += Line + "\r\n";
    return Result;
}

void TCairnQuery::SQLChanged()
{
    Close();
    Unprepare();
    TScriptText script = ScriptTextFromUtf8(Text());
    FScript = std::move(script.Latin1);
    // A conversion fault is only stored here, so changing the lines does not raise it; RunScript
    // reports it through CheckScriptText before running a statement.
    FScriptFault = std::move(script.Fault);
    CutFirstStatement();
}

void TCairnQuery::CutFirstStatement()
{
    FPosition = {};
    // Parameters found in the new text keep no values yet: only their names
    // are collected.
    do {
        FStatementStart = FPosition;
        FCurrentStatement = ExtractNextStatement(FScript, FPosition, FParamCheck, FParamNames);
    } while (IsEmptyStatement(FCurrentStatement) && FPosition.Offset < FScript.size());
    for (std::string& Name : FParamNames) Name = Latin1ToUtf8(Name);
}

bool TCairnQuery::CutNextStatement()
{
    // A throwaway list, passed with parameter checking off, so ParamNames is left alone while the
    // script advances.
    std::vector<std::string> Names;
    do {
        if (FPosition.Offset >= FScript.size()) return false;
        FStatementStart = FPosition;
        FCurrentStatement = ExtractNextStatement(FScript, FPosition, false, Names);
    } while (IsEmptyStatement(FCurrentStatement));
    return true;
}

void TCairnQuery::Unprepare() noexcept
{
    FStatement.reset();
}

void TCairnQuery::ExecSQL()
{
    CheckInactive();
    // The flag is held for the length of the run and cleared on both ways out; the check for an
    // empty script sits inside the try for that reason.
    SetDBFlag(TDBFlag::Open, true);
    try {
        if (FSQL.empty()) DatabaseError(SEmptySQLStatement);
        RunScript();
    } catch (...) {
        SetDBFlag(TDBFlag::Open, false);
        throw;
    }
    SetDBFlag(TDBFlag::Open, false);
}

void TCairnQuery::RunScript()
{
    Unprepare();
    // A script that cannot be said in the engine's text runs no statement.
    TDataDirectory& Directory = Database().DataDirectory();
    CheckScriptText(Directory.DataEngine(), {{}, FScriptFault}, Directory.DatabaseName());
    FRowsAffected = 0;
    FExecutionTime = 0;
    std::size_t Statements = 0;
    // The script started a transaction, at that line and column.
    bool started = false;
    std::uint32_t startLine = 0, startColumn = 0;
    // Whatever ends the script, the next run starts at its first statement.
    struct TRewind {
        TCairnQuery& Query;
        std::size_t& Statements;
        ~TRewind()
        {
            if (Statements > 1) Query.CutFirstStatement();
        }
    } Rewind{*this, Statements};
    for (;;) {
        ++Statements;
        try {
            RunStatement();
        } catch (...) {
            // The rollback comes before the handler is asked, so even a retried or skipped error
            // has already undone the script's open transaction. FInTransaction is tested too,
            // since the transaction may have ended by other means.
            if (started && Directory.FInTransaction) RollbackDirectoryTransaction(Directory);
            started = false;
            Unprepare();
            if (StatementFailed()) {
                // For a retry the scan goes back to where this statement began and cuts it again,
                // and continue skips AfterExecute and the advance to the next statement.
                FPosition = FStatementStart;
                std::vector<std::string> Names;
                FCurrentStatement = ExtractNextStatement(FScript, FPosition, false, Names);
                continue;
            }
        }
        // A failed statement handed to the handler is gone already.
        const std::uint8_t kind = FStatement ? FStatement->FStatementType : 0;
        if (kind == scStartTransaction) {
            started = true;
            startLine = FPosition.LastLine;
            startColumn = FPosition.LastColumn;
        }
        if (kind == scCommit || kind == scRollback) started = false;
        if (AfterExecute) AfterExecute(*this);
        if (!CutNextStatement()) break;
        Unprepare();
    }
    Unprepare();
    if (started && Directory.FInTransaction) {
        RollbackDirectoryTransaction(Directory);
        TErrorNames names;
        names.DatabaseName = Directory.DatabaseName();
        names.Message = "START TRANSACTION at line " + std::to_string(startLine) + ", column " +
                        std::to_string(startColumn) + " has no COMMIT: the transaction was rolled back";
        names.Line = startLine;
        names.Column = startColumn;
        Directory.DataEngine().RaiseError(CAIRN_SQLEXEC, names);
    }
}

void TCairnQuery::RunStatement()
{
    FStatement = std::make_unique<TQueryStatement>(Database().DataDirectory());
    FStatement->FWantLiveResult = FRequestLive;
    FStatement->FMaxNumOfRows = FMaxRowCount;
    FStatement->PrepareStatement(FCurrentStatement, FPosition.LastLine, FPosition.LastColumn);
    // The statement hands each event on to where its kind produces it.
    if (OnQueryProgress) FStatement->FProgressCallback = [this](int Percent) { OnQueryProgress(*this, Percent); };
    if (OnAlterDataLost) {
        FStatement->FDataLostCallback = [this](TDataLossCause Cause, const std::string& Context, bool& Continue,
                                               bool& StopAsking) {
            OnAlterDataLost(*this, Cause, Context, Continue, StopAsking);
        };
    }
    FStatement->FResultSink = ResultSink;
    if (BeforeExecute) BeforeExecute(*this);
    FStatement->ExecuteStatement();
    // Added up over the script: statements that affect 3 and 2 rows leave 5.
    FRowsAffected += FStatement->FRowsAffected;
    FExecutionTime += FStatement->FExecutionTime;
}

bool TCairnQuery::StatementFailed()
{
    // A bare throw passes on the exception being handled, so this method may be called only from
    // inside a catch block.
    if (!OnQueryError) throw;
    TAbortAction Action = TAbortAction::aaContinue;
    try {
        // Rethrown to get at the error as a std::exception; an exception of another type skips the
        // handler and ends the script.
        throw;
    } catch (const std::exception& Error) {
        OnQueryError(*this, Error, Action);
    }
    if (Action == TAbortAction::aaAbort) throw EAbort();
    return Action == TAbortAction::aaRetry;
}

}  // namespace cairn
