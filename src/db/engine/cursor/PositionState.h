#pragma once
// TPositionState: where a cursor stands in its active index, and the record
// standing there. The cursor moves it (CursorPosition.cpp); this class keeps
// the fields together with what holds between them.
//
// Invariants (while the cursor is open):
//   1. FBOF and FEOF both set: no position (nothing visible, or cleared);
//      FSequenceNumber, FCurRecordNumber and the bounds are then 0 unless a
//      refresh found records since, and FCurrentKey may be empty.
//   2. Otherwise FCurrentKey is the key at the 1-based ordinal
//      FSequenceNumber of the active index, FCurRecordNumber its slot and
//      FCurrentRecord the slot's image; FBOF (FEOF) alone marks the gap
//      before (after) that key, at either end of the records.
//   3. FBeginSequenceNumber..FEndSequenceNumber is the range of ordinals the
//      cursor knows of (both 0 for none), set by the last look at the data
//      header; RecordCount() is its length.
//   4. FLeaf, when not empty, is a copy of the leaf holding FCurrentKey as
//      the index was when it was copied; anything that changes the tree or
//      the active index clears it.
//   5. FLoading is set only while the slot of ordinal FLoadPosition is being
//      read; FCurrentRecordGone only after a refresh that did not find the
//      current key again, until the caller reads the record standing there.
// FCurrentRecord is sized to the record length on open and emptied on close.

#include "db/engine/index/IndexTree.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cairn {

class TPositionState {
public:
    // No position (invariant 1), the record buffer zeroed.
    void Clear()
    {
        FLeaf.Clear();
        FBOF = FEOF = true;
        FCurrentRecordGone = false;
        FSequenceNumber = 0;
        FBeginSequenceNumber = FEndSequenceNumber = 0;
        FCurRecordNumber = 0;
        FCurrentKey.clear();
        std::fill(FCurrentRecord.begin(), FCurrentRecord.end(), 0);
    }
    // As on a closed cursor.
    void Close()
    {
        FCurrentRecord.clear();
        FCurrentKey.clear();
        FLeaf.Clear();
        FSequenceNumber = FBeginSequenceNumber = FEndSequenceNumber = 0;
        FBOF = FEOF = false;
    }
    std::int32_t RecordCount() const
    {
        if (FBeginSequenceNumber <= 0 || FEndSequenceNumber <= 0)
            return 0;
        return FEndSequenceNumber - FBeginSequenceNumber + 1;
    }
    // The ordinal within the known range; 0 without a position.
    std::int32_t RecordNumber() const
    {
        if (RecordCount() == 0 || FSequenceNumber <= 0)
            return 0;
        return FSequenceNumber - FBeginSequenceNumber + 1;
    }

    std::vector<std::uint8_t> FCurrentRecord;
    std::vector<std::uint8_t> FCurrentKey;
    std::int32_t FSequenceNumber = 0;
    std::int32_t FCurRecordNumber = 0;
    bool FBOF = false;
    bool FEOF = false;
    bool FCurrentRecordGone = false;  // the last refresh did not find the current key
    std::int32_t FBeginSequenceNumber = 0;
    std::int32_t FEndSequenceNumber = 0;
    TTreeLeaf FLeaf;                  // copy of the leaf holding the current key
    std::uint32_t FLoadPosition = 0;  // the key whose slot is being read
    bool FLoading = false;            // LoadSequence is reading that slot
};

}  // namespace cairn
