/*
 * Takes one SQL text through preparing and executing. PrepareStatement builds a new TDataQuery on
 * the shared parser and verifier and, when a directory is known, binds the query to it.
 * ExecuteStatement hands that query the callbacks and the sink, runs it and copies its row count
 * and time back. Preparing must succeed first, because a statement type of 0 is refused at
 * execution.
 */
#include "db/sql/QueryStatement.h"

#include "db/engine/cairneng.h"
#include "db/sql/StatementKinds.h"

#include <algorithm>

namespace cairn {

TQueryStatement::TQueryStatement(TDataEngine& Engine, std::string DatabaseName)
    : FEngine(Engine), FDatabaseName(std::move(DatabaseName)), FExpressionParser(Engine),
      FExpressionVerifier(Engine), FDataQuery(std::make_unique<TDataQuery>(Engine, FExpressionParser, FExpressionVerifier))
{
}

TQueryStatement::TQueryStatement(TDataDirectory& Directory)
    : TQueryStatement(Directory.DataEngine(), Directory.Name().empty() ? Directory.DatabaseName() : Directory.Name())
{
    // Stays null for a statement made from a database name alone, which is therefore neither
    // registered nor executed.
    FDataDirectory = &Directory;
    Directory.AddQueryStatement(*this);
}

TQueryStatement::~TQueryStatement()
{
    // The query goes first, because its result target still closes a cursor and a directory
    // through the session.
    FDataQuery.reset();
    if (FDataDirectory != nullptr) FDataDirectory->RemoveQueryStatement(*this);
}

void TQueryStatement::PrepareStatement(std::string_view SQLText, std::uint32_t SQLLineOffset,
                                       std::uint32_t SQLColumnOffset)
{
    // A statement prepared again starts from a fresh query.
    FDataQuery = std::make_unique<TDataQuery>(FEngine, FExpressionParser, FExpressionVerifier);
    // Zero until parsing and preparing have both succeeded, so that a failure leaves a statement
    // ExecuteStatement refuses.
    FStatementType = 0;
    FTableName.clear();
    for (TSqlErrorSource* source : {static_cast<TSqlErrorSource*>(&FExpressionParser),
                                    static_cast<TSqlErrorSource*>(&FExpressionVerifier)}) {
        source->FErrorCode = CAIRN_SQLPARSE;
        source->FErrorDBName = FDatabaseName;
        source->FErrorTableName.clear();
        source->FErrorContext = "SQL statement";
    }
    try {
        FExpressionParser.SetExpression(SQLText, SQLLineOffset, SQLColumnOffset);
        FExpressionParser.NextToken();
        FDataQuery->ParseQuery();
        if (FDataDirectory != nullptr) FDataQuery->PrepareQuery(*FDataDirectory);
    } catch (...) {
        // Nothing of a failed parse stays visible.
        FDataQuery = std::make_unique<TDataQuery>(FEngine, FExpressionParser, FExpressionVerifier);
        throw;
    }
    FStatementType = FDataQuery->FQueryType;
    // Only a SELECT keeps the caller's row limit; for other kinds it is put back to -1, which
    // means no limit.
    if (FStatementType != scSelect) {
        FWantLiveResult = true;
        FMaxNumOfRows = -1;
    }
    FParametersCount = FExpressionParser.ParameterCount();
    if (FStatementType >= scInsert && FStatementType <= scDropIndex) FTableName = FDataQuery->FResultTableName;
}

void TQueryStatement::ExecuteStatement()
{
    FRowsAffected = 0;
    FExecutionTime = 0;
    if (FDataDirectory == nullptr || FStatementType == 0) {
        TErrorNames names;
        names.DatabaseName = FDatabaseName;
        names.Message = "the statement was not prepared for a database";
        FEngine.RaiseError(CAIRN_SQLEXEC, names);
    }
    // Handed over at each execution, because PrepareStatement replaces the query and what was set
    // on the old one goes with it.
    FDataQuery->FProgressCallback = FProgressCallback;
    FDataQuery->FDataLostCallback = FDataLostCallback;
    FDataQuery->FResultSink = FResultSink;
    // The smaller limit wins: with FMaxNumOfRows 10, a query limit of 50 becomes 10, 5 stays 5,
    // and a negative one (no limit) becomes 10.
    if (FStatementType == scSelect && FMaxNumOfRows >= 0 && FDataQuery->FSelect) {
        std::int64_t& limit = FDataQuery->FSelect->Limit;
        limit = limit < 0 ? FMaxNumOfRows : std::min<std::int64_t>(limit, FMaxNumOfRows);
    }
    FTransactionRolledBack = false;
    try {
        FDataQuery->ExecuteQuery();
    } catch (...) {
        // Outside a transaction the rows done before the failure stay, so their count is reported
        // even though the error passes on.
        FRowsAffected = FDataQuery->FRowsAffected;
        // Inside a transaction a failure keeps nothing of it, this
        // statement's rows done so far included.
        if (FDataDirectory->FInTransaction) {
            RollbackDirectoryTransaction(*FDataDirectory);
            FTransactionRolledBack = true;
            FRowsAffected = 0;
        }
        throw;
    }
    FRowsAffected = FDataQuery->FRowsAffected;
    FExecutionTime = FDataQuery->FExecutionTime;
}

}  // namespace cairn
