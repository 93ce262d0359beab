// EMPTY TABLE: preparing and executing.
#include "db/sql/DataQuery.h"

namespace cairn {

void TDataQuery::ExecuteEmptyTable()
{
    if (FOnlyIfExists && !FResultTarget->Exists()) return;
    FResultTarget->WithOpenTable([this](TDataCursor& Table) {
        // Counted before the table is emptied, since afterwards the number of removed records
        // could no longer be read from it.
        FRowsAffected = static_cast<std::uint32_t>(Table.TotalRecordCount());
        Table.EmptyTable();
    });
}

}  // namespace cairn
