// EXPORT TABLE: preparing and executing.
#include "db/sql/DataQuery.h"

namespace cairn {

void TDataQuery::PrepareExportTable() {}

void TDataQuery::ExecuteExportTable() { RefuseStatement(); }

}  // namespace cairn
