// EXPORT TABLE: preparing and executing.
#include "db/sql/DataQuery.h"

namespace cairn {

void TDataQuery::PrepareExportTable() {}

void TDataQuery::ExecuteExportTable()
{
    if (FOnlyIfExists && !FResultTarget->Exists()) return;
    TExportSettings settings;
    settings.FileName = FResultFile;
    settings.Delimiter = FDelimiter;
    settings.Headers = FHeaders;
    settings.Columns = FFields;
    settings.DateFormat = FDateFormat;
    settings.TimeFormat = FTimeFormat;
    settings.DecSeparator = FDecSeparator;
    settings.OnProgress = FProgressCallback;
    FResultTarget->WithOpenTable([&](TDataCursor& Table) { FRowsAffected = Table.ExportTable(settings); });
}

}  // namespace cairn
