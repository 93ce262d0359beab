#include "db/engine/data/SlotRuns.h"

namespace cairn {

TSlotRuns::TSlotRuns(TDataFile& File, TBufferCursor* Cursor)
    : FFile(File), FCursor(Cursor), FRunsAllowed(!File.HoldsDirtyBuffers()), FWrites(File.Writes())
{
}

bool TSlotRuns::RunsAllowed()
{
    // A write since the start may have overtaken what a run holds.
    if (FFile.Writes() != FWrites)
        FRunsAllowed = false;
    return FRunsAllowed;
}

const TRecord& TSlotRuns::Slot(std::int32_t Number)
{
    const bool follows = Number == FPrevious + 1;
    FPrevious = Number;
    FStretch = follows ? FStretch + 1 : 0;
    if (!follows || !RunsAllowed())
        FScan.reset();
    if (!FScan && FStretch >= StretchBeforeRuns && RunsAllowed() && Number <= FFile.IOBlocksUsed())
        FScan.emplace(FFile, Number, FFile.IOBlocksUsed(), FirstRunBytes);
    if (FScan) {
        if (const TRecord* slot = FScan->Next())
            return *slot;
        FScan.reset();
    }
    // Under the read lock (or with none needed) a fetch never asks for a restart.
    while (!FFile.ReadRecordSlot(FCursor, Number, TBufferedFile::DirectionForward, FCached)) {
    }
    return FCached.As<TRecord>();
}

}  // namespace cairn
