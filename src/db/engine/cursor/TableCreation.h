#pragma once
// TTableCreation: the body of TDataCursor::CreateTable (DataCursor.h says
// what it checks and raises), and the creating of a table's files that a
// restructure's new table shares with it. It works on a closed cursor that
// names the table, and leaves the cursor closed; the cursor outlives it.

#include "db/engine/cursor/TableStructure.h"

namespace cairn {

class TDataCursor;

class TTableCreation {
public:
    explicit TTableCreation(TDataCursor& Cursor) : FCursor(Cursor) {}
    void Create(TTableStructure& Structure, bool Overwrite);
    // Structure validated already; CreateExclusive for a table no other
    // cursor may open while it is filled.
    void CreateFiles(const TTableStructure& Structure, bool CreateExclusive);

private:
    TDataCursor& FCursor;
};

}  // namespace cairn
