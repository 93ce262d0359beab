// Preparing and executing a parsed statement: the dispatch by statement
// code and the measuring around it.
#include "db/sql/DataQuery.h"

#include "db/sql/StatementKinds.h"
#include "platform/Platform.h"

namespace cairn {

void TDataQuery::PrepareQuery(TDataDirectory& Directory)
{
    FResultTarget.reset();
    FStatementDirectory = &Directory;
    switch (FQueryType) {
    case scSelect:
    case scInsert:
    case scUpdate:
    case scDelete:
    case scCreateTable:
    case scAlterTable:
    case scEmptyTable:
    case scExportTable:
        FResultTarget = std::make_unique<TResultTarget>(Directory, FResultTableName);
        break;
    default: RefuseStatement();
    }
    switch (FQueryType) {
    case scCreateTable: PrepareCreateTable(); break;
    case scAlterTable: PrepareAlterTable(); break;
    case scEmptyTable: PrepareEmptyTable(); break;
    case scExportTable: PrepareExportTable(); break;
    default: break;
    }
}

void TDataQuery::ExecuteQuery()
{
    if (!FResultTarget) RefuseStatement();
    harrowmark::platform::Clock& clock = harrowmark::platform::SystemClock();
    const std::uint32_t start = clock.TickCount();
    FRowsAffected = 0;
    switch (FQueryType) {
    case scSelect: ExecuteSelect(); break;
    case scInsert: ExecuteInsert(); break;
    case scUpdate: ExecuteUpdate(); break;
    case scDelete: ExecuteDelete(); break;
    case scCreateTable: ExecuteCreateTable(); break;
    case scAlterTable: ExecuteAlterTable(); break;
    case scEmptyTable: ExecuteEmptyTable(); break;
    case scExportTable: ExecuteExportTable(); break;
    default: RefuseStatement();
    }
    const std::uint32_t end = clock.TickCount();
    // A counter that wrapped in between gives no time rather than a wrong one.
    FExecutionTime = end >= start ? (end - start) / 1000.0 : 0.0;
}

}  // namespace cairn
