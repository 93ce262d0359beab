#include "db/sql/QueryStatement.h"

#include "db/sql/StatementKinds.h"

namespace cairn {

TQueryStatement::TQueryStatement(TDataEngine& Engine, std::string DatabaseName)
    : FEngine(Engine), FDatabaseName(std::move(DatabaseName)), FExpressionParser(Engine),
      FExpressionVerifier(Engine), FDataQuery(std::make_unique<TDataQuery>(Engine, FExpressionParser, FExpressionVerifier))
{
}

void TQueryStatement::PrepareStatement(std::string_view SQLText, std::uint32_t SQLLineOffset,
                                       std::uint32_t SQLColumnOffset)
{
    // A statement prepared again starts from a fresh query.
    FDataQuery = std::make_unique<TDataQuery>(FEngine, FExpressionParser, FExpressionVerifier);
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
    } catch (...) {
        // Nothing of a failed parse stays visible.
        FDataQuery = std::make_unique<TDataQuery>(FEngine, FExpressionParser, FExpressionVerifier);
        throw;
    }
    FStatementType = FDataQuery->FQueryType;
    if (FStatementType != scSelect) {
        FWantLiveResult = true;
        FMaxNumOfRows = -1;
    }
    FParametersCount = FExpressionParser.ParameterCount();
    if (FStatementType >= scCreateTable && FStatementType <= scDropIndex) FTableName = FDataQuery->FResultTableName;
}

}  // namespace cairn
