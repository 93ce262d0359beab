#pragma once
// TSlotScan: the data file's slots in slot order, read in large runs past the
// block cache (TBlockScan), for passes over the whole file. Each slot comes
// as ReadRecordSlot gives it: deciphered, and an active slot with its number
// in bytes 1 to 4. A slot that cannot be read raises the error a cached read
// raises, and the scan goes on after it. The slots are read as they are on
// disk: flush the cache first. Not thread-safe.

#include <cstdint>

#include "db/engine/data/DataFile.h"
#include "db/engine/file/BlockScan.h"

namespace cairn {

class TSlotScan {
public:
    // Slots First to Last, all of them within the file; runs as TBlockScan's.
    TSlotScan(TDataFile& File, std::int32_t First, std::int32_t Last,
              std::size_t FirstRunBytes = TBlockScan::RunBytes)
        : FScan(File, First, Last, FirstRunBytes)
    {
    }

    // The next slot, valid until the next call; null after Last.
    TRecord* Next();
    std::int32_t Number() const { return FScan.Number(); }

private:
    TBlockScan FScan;
};

}  // namespace cairn
