#pragma once
// TSlotRuns: record slots by number for one pass in index order (the
// export). Where the numbers ascend one by one, as in a table filled in key
// order, the slots are read in large runs past the block cache (TSlotScan);
// any other slot comes through the cache. Going through the cache would cost
// a lookup, a recycled buffer and its list upkeep for every record.
//
// Runs read the file as it is on disk, so they are used only while the cache
// holds no change the file lacks and the file was not written since the pass
// began; otherwise every slot comes through the cache. The caller holds the
// table's read lock, or needs none, for the whole pass. Not thread-safe.

#include <cstdint>
#include <optional>

#include "db/engine/data/SlotScan.h"

namespace cairn {

class TSlotRuns {
public:
    TSlotRuns(TDataFile& File, TBufferCursor* Cursor);

    // Slot Number as ReadRecordSlot gives it, valid until the next call.
    const TRecord& Slot(std::int32_t Number);

private:
    // Ascending numbers seen before runs start, and the first run's size:
    // a pass that leaves the order soon wastes little of what it read.
    static constexpr int StretchBeforeRuns = 16;
    static constexpr std::size_t FirstRunBytes = 64 * 1024;

    bool RunsAllowed();

    TDataFile& FFile;
    TBufferCursor* FCursor;
    bool FRunsAllowed;
    std::int64_t FWrites;
    std::int32_t FPrevious = -1;
    int FStretch = 0;
    std::optional<TSlotScan> FScan;
    TBufferRef FCached;
};

}  // namespace cairn
