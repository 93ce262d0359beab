#pragma once
// One prepared SQL statement: the lexer, the verifier and the statement
// parser for it, and what the caller reads back (the statement code, the
// table it names). The caller holds it as a handle.
//
// A statement made for a database directory is prepared against it (the
// target table found, the new structure built) and can be executed; one made
// with only a database name is parsed and never executed.

#include "db/engine/cairneng.h"
#include "db/sql/DataQuery.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace cairn {

class TQueryStatement : public TSafeObject {
public:
    // DatabaseName is the name errors show for the database the statement runs in.
    TQueryStatement(TDataEngine& Engine, std::string DatabaseName);
    // Runs in Directory, which must outlive the statement.
    explicit TQueryStatement(TDataDirectory& Directory);
    ~TQueryStatement() override;

    // Parses SQLText (8-bit text) that starts at SQLLineOffset, SQLColumnOffset
    // of its script. Raises the parse error (11949) with its position, or the
    // execution error (11950) for a statement kind this engine does not run.
    void PrepareStatement(std::string_view SQLText, std::uint32_t SQLLineOffset, std::uint32_t SQLColumnOffset);

    const TDataQuery& DataQuery() const { return *FDataQuery; }

    // Executes the prepared statement; FRowsAffected and FExecutionTime
    // tell what it did. 11950 for a statement that was not prepared here.
    // When an INSERT, UPDATE or DELETE fails in the middle, its error
    // passes on and FRowsAffected tells how many rows it did (they stay).
    // Inside a transaction (START TRANSACTION) any failure rolls the whole
    // transaction back instead, sets FTransactionRolledBack, and
    // FRowsAffected is 0.
    void ExecuteStatement();

    // Receives a SELECT's rows as they are found, at most FMaxNumOfRows of
    // them when that is not -1; none: they are counted only.
    TResultSink* FResultSink = nullptr;

    // Reached by a restructure while it runs; set them before ExecuteStatement.
    std::function<void(int PercentDone)> FProgressCallback;
    std::function<void(TDataLossCause Cause, const std::string& ContextInfo, bool& Continue, bool& StopAsking)>
        FDataLostCallback;

    std::uint8_t FStatementType = 0;
    std::uint32_t FParametersCount = 0;
    bool FWantLiveResult = false;
    std::int32_t FMaxNumOfRows = -1;
    std::string FTableName;
    std::uint32_t FRowsAffected = 0;
    double FExecutionTime = 0;
    bool FTransactionRolledBack = false;

private:
    TDataEngine& FEngine;
    TDataDirectory* FDataDirectory = nullptr;
    std::string FDatabaseName;
    TExpressionParser FExpressionParser;
    TExpressionVerifier FExpressionVerifier;
    std::unique_ptr<TDataQuery> FDataQuery;
};

}  // namespace cairn
