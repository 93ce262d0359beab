#pragma once
// TCairnQuery: runs an SQL script in the folder of its database, statement
// by statement. Each statement is cut from the script, prepared (parsed) and
// executed before the next one is cut (an empty one, between two ';' in a
// row, is passed over), so a syntax error in a later
// statement is reported after the earlier ones took effect, with the line
// and column counted from the start of the whole script.
//
// The script is the SQL lines (UTF-8), each ended by CR LF; a character
// outside ISO-8859-1 anywhere but in a comment refuses it (11949 naming the
// place) before any statement runs, and positions count characters. Every change of the lines
// closes and unprepares the query and sets its position back to the first
// statement.
//
// An error in a statement goes to OnQueryError when one is set: aaContinue
// (the default) drops it and runs the next statement, aaRetry runs the same
// statement again, aaAbort ends the script with EAbort, a silent error.
// Without a handler the error passes on and no later statement runs.
// A transaction the script started (START TRANSACTION) ends with its COMMIT
// or ROLLBACK; an error while it is open rolls it back, and so does the end
// of the script, which then raises 11950 naming where it began.
// Afterwards the query is unprepared and stands at the first statement again,
// so the next ExecSQL runs the whole script once more.

#include "db/components/CairnDBDataSet.h"
#include "db/sql/cairnsq.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cairn {

enum class TAbortAction : std::uint8_t { aaContinue,
                                         aaRetry,
                                         aaAbort };

// The silent end of a script that an OnQueryError handler aborted.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

class TCairnQuery : public TCairnDBDataSet {
public:
    TCairnQuery();
    ~TCairnQuery() override;

    // --- the SQL lines ----------------------------------------------------------
    const std::vector<std::string>& SQL() const { return FSQL; }
    void AddSQL(const std::string& Line);
    void ClearSQL();
    void SetSQL(std::vector<std::string> Lines);
    // The lines each ended by CR LF.
    std::string Text() const;

    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value) { FParamCheck = Value; }
    const std::vector<std::string>& ParamNames() const { return FParamNames; }
    bool RequestLive() const { return FRequestLive; }
    void SetRequestLive(bool Value) { FRequestLive = Value; }
    std::int32_t MaxRowCount() const { return FMaxRowCount; }
    void SetMaxRowCount(std::int32_t Value) { FMaxRowCount = Value; }

    std::function<void(TCairnQuery& Sender, const std::exception& Error, TAbortAction& Action)> OnQueryError;
    std::function<void(TCairnQuery& Sender)> BeforeExecute;
    std::function<void(TCairnQuery& Sender)> AfterExecute;
    // Reached while a statement that restructures or exports a table runs:
    // its progress in percent, and each value a restructure cannot carry
    // over (Continue true accepts the loss; false abandons the restructure,
    // which then fails with 11950 naming every loss and keeps the table as
    // it was; StopAsking true ends the calls for this statement and accepts
    // the losses after it). Without a handler every loss but the values of
    // dropped columns is refused so.
    std::function<void(TCairnQuery& Sender, int PercentDone)> OnQueryProgress;
    std::function<void(TCairnQuery& Sender, TDataLossCause Cause, const std::string& ContextInfo, bool& Continue,
                       bool& StopAsking)>
        OnAlterDataLost;

    // Receives the rows of each SELECT as they are found (MaxRowCount, when
    // not -1, caps how many); none: a SELECT only counts them.
    TResultSink* ResultSink = nullptr;

    void ExecSQL();
    bool Prepared() const { return FStatement != nullptr; }
    std::uint32_t RowsAffected() const { return FRowsAffected; }
    double ExecutionTime() const { return FExecutionTime; }

protected:
    std::unique_ptr<TDataCursor> CreateHandle() override { return nullptr; }
    void DatabaseReleasing() override { Unprepare(); }

private:
    void SQLChanged();
    void CutFirstStatement();
    bool CutNextStatement();
    void RunScript();
    // Prepares and executes the current statement.
    void RunStatement();
    // What the handler (or its absence) makes of a failed statement: true to
    // run the same statement again.
    bool StatementFailed();
    void Unprepare() noexcept;

    std::vector<std::string> FSQL;
    bool FParamCheck = true;
    std::vector<std::string> FParamNames;
    bool FRequestLive = false;
    std::int32_t FMaxRowCount = -1;

    std::string FScript;                       // the text the position below belongs to, in ISO-8859-1
    std::optional<TScriptFault> FScriptFault;  // what keeps it from running
    TSQLScanState FPosition;                   // after the current statement
    TSQLScanState FStatementStart;             // before it, for a retry
    std::string FCurrentStatement;
    std::unique_ptr<TQueryStatement> FStatement;
    std::uint32_t FRowsAffected = 0;
    double FExecutionTime = 0;
};

}  // namespace cairn
