#pragma once
// TTableAlteration: the body of TDataCursor::AlterTable (DataCursor.h says
// what it reports and raises). It opens the closed cursor that names the
// table, decides what the new structure changes, and writes the headers in
// place or hands the work to an index or a whole-table rebuild; the cursor
// outlives it.

#include "db/engine/cursor/DataLossAccount.h"
#include "db/engine/cursor/TableStructure.h"

#include <cstdint>

namespace cairn {

class TDataCursor;

class TTableAlteration {
public:
    explicit TTableAlteration(TDataCursor& Cursor) : FCursor(Cursor) {}
    TRestructureOutcome Run(TTableStructure Structure, bool NoBackup);
    // Names, descriptions and header settings of the open cursor's table,
    // written in place (an index rebuild ends with them too).
    void UpdateHeaderOnly(const TTableStructure& Structure);

private:
    TAlterKind KindOfChange(const TTableStructure& Structure);
    std::int32_t LargestAutoIncValue();

    TDataCursor& FCursor;
};

}  // namespace cairn
