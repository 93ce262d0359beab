// EXPORT TABLE: preparing and executing.
#include "db/sql/DataQuery.h"

namespace cairn {

void TDataQuery::ExecuteExportTable()
{
    if (FOnlyIfExists && !FResultTarget->Exists()) return;
    FExport->OnProgress = FProgressCallback;
    FResultTarget->WithOpenTable([&](TDataCursor& Table) { FRowsAffected = Table.ExportTable(*FExport); });
}

}  // namespace cairn
