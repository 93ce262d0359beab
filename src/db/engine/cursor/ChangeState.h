#pragma once
// TChangeState: what a cursor keeps for the insert, change or deletion under
// way, and for the edit that GetCurrentRecord(LockIt) began. The cursor's
// change frame (CursorChange.cpp) and its steps (CursorInsert.cpp,
// CursorModify.cpp) use it; this class keeps the fields together with what
// holds between them.
//
// Invariants (while the cursor is open):
//   1. FScratchRecord and FLastRecord hold one record each (the record
//      length; empty on a closed cursor).
//   2. FScratchRecord is the image an insert or change builds and writes;
//      it means nothing outside one.
//   3. FLastRecord is the record as it was before the change under way, or
//      as the edit read it (the triggers' old image); zeros otherwise, and
//      FLastRecordNumber then 0.
//   4. FEditLock owns a record lock only while an edit is open: the change,
//      deletion, CancelRecord or close that ends the edit takes it.
//   5. FMovedRecordID and FMovedAutoInc describe only the insert being built
//      (BuildScratch resets them).
//   6. Flushing() is true only inside Flush, and after a flush that raised
//      until the change frame takes that with FlushFailed().

#include "db/engine/table/RecordLock.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace cairn {

class TChangeState {
public:
    // Buffers for records of RecordSize bytes, zeroed (invariant 1).
    void Size(std::uint16_t RecordSize)
    {
        FLastRecord.assign(RecordSize, 0);
        FScratchRecord.assign(RecordSize, 0);
    }
    // As on a closed cursor; the edit's lock given back.
    void Close()
    {
        FEditLock = {};
        FLastRecord.clear();
        FScratchRecord.clear();
    }
    // Runs an insert's flush, marked for the change frame (invariant 6).
    template <class TFlush>
    void Flush(TFlush&& Step)
    {
        FFlushing = true;
        Step();
        FFlushing = false;
    }
    bool Flushing() const { return FFlushing; }
    // Whether a flush raised, clearing the mark.
    bool FlushFailed() { return std::exchange(FFlushing, false); }

    std::vector<std::uint8_t> FScratchRecord;
    std::vector<std::uint8_t> FLastRecord;
    std::int32_t FLastRecordNumber = 0;
    TRecordLock FEditLock;           // the slot locked by GetCurrentRecord(LockIt)
    bool FMovedRecordID = false;     // the insert skipped identifiers in use
    std::int32_t FMovedAutoInc = 0;  // the auto-increment value it moved on to

private:
    bool FFlushing = false;  // an insert's flush is under way
};

}  // namespace cairn
