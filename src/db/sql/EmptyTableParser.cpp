// EMPTY TABLE [IF EXISTS] name
#include "db/sql/DataQuery.h"

namespace cairn {

void TDataQuery::ParseEmptyTable()
{
    FOnlyIfExists = ParseIfExists();
    FResultTableName = ParseTableName();
    ParseEndOfStatement();
}

}  // namespace cairn
