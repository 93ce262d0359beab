#pragma once
// TCursorRepair: the body of TDataCursor::RepairTable (DataCursor.h says what
// it needs and returns). It runs TTableRepair on the cursor's table under
// the table write lock, puts the index file back as it was when the run
// fails, and leaves the cursor reading the table with the definitions as
// mended. The cursor outlives it.

namespace cairn {

class TDataCursor;

class TCursorRepair {
public:
    explicit TCursorRepair(TDataCursor& Cursor) : FCursor(Cursor) {}
    // True when nothing was found.
    bool Run();

private:
    TDataCursor& FCursor;
};

}  // namespace cairn
