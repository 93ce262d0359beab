// Preparing and executing a parsed statement: the steps of its kind's row
// and the measuring around them.
#include "db/sql/DataQuery.h"

#include "db/sql/StatementTable.h"
#include "platform/Platform.h"

namespace cairn {

void TDataQuery::PrepareQuery(TDataDirectory& Directory)
{
    FResultTarget.reset();
    FStatementDirectory = &Directory;
    const TStatementKind* kind = FindStatementKind(FQueryType);
    if (kind == nullptr || kind->Execute == nullptr) RefuseStatement();
    if (kind->NamesTable) FResultTarget = std::make_unique<TResultTarget>(Directory, FResultTableName, FResultExclusive);
    CheckAllowedInTransaction();
    if (kind->Prepare != nullptr) (this->*kind->Prepare)();
}

void TDataQuery::ExecuteQuery()
{
    const TStatementKind* kind = FindStatementKind(FQueryType);
    if (FStatementDirectory == nullptr || kind == nullptr || kind->Execute == nullptr) RefuseStatement();
    harrowmark::platform::TClock& clock = harrowmark::platform::SystemClock();
    const std::uint32_t start = clock.TickCount();
    FRowsAffected = 0;
    (this->*kind->Execute)();
    const std::uint32_t end = clock.TickCount();
    // A counter that wrapped in between gives no time rather than a wrong one.
    FExecutionTime = end >= start ? (end - start) / 1000.0 : 0.0;
}

}  // namespace cairn
