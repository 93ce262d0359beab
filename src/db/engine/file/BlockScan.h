#pragma once
// TBlockScan: the blocks of a buffered file in number order, read in large
// runs past the block cache, for the passes that visit a whole file once (the
// table check, the repair). Going through the cache would cost a lookup, a
// recycled buffer and its list upkeep for every block, and leave the cache
// full of blocks that are never wanted again.
//
// Each block comes in its in-memory form (the file's own buffer class reads
// it, deciphering as the cache would). A block that the run's read did not
// deliver (a short file, a failed read) is read alone through the cache, so
// it raises exactly the error a cached read raises, for that block only, and
// the scan goes on with the next block.
//
// The scan reads the file as it is on disk: blocks the cache holds dirty are
// not seen (callers flush first, or change blocks only behind the scan).
// Memory: one run (RunBytes) and one buffer. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "db/engine/file/BufferedFile.h"

namespace cairn {

class TBlockScan {
public:
    // Large enough that the system call and the copy per block stay small.
    static constexpr std::size_t RunBytes = 1 << 20;

    // Blocks First to Last (none when Last < First); both within the file.
    // The first run reads about FirstRunBytes, each further one twice as
    // much up to RunBytes, for callers that may leave the scan early.
    TBlockScan(TBufferedFile& File, std::int32_t First, std::int32_t Last, std::size_t FirstRunBytes = RunBytes);

    // The next block, valid until the next call; null after Last. Raises the
    // cache's error for a block that cannot be read (the scan then stands
    // after it).
    TBuffer* Next();
    // The number of the block Next returned last.
    std::int32_t Number() const { return FNumber; }

private:
    void ReadRun();

    TBufferedFile& FFile;
    std::int32_t FNumber = 0;
    std::int32_t FLast;
    std::int32_t FRunFirst = 1;
    std::int32_t FRunLast = 0;     // the run's blocks: FRunFirst .. FRunLast
    std::int32_t FRunCovered = 0;  // read whole by the run: FRunFirst .. FRunCovered
    std::size_t FRunBytes;         // the size of the next run
    std::vector<std::uint8_t> FRun;
    std::unique_ptr<TBuffer> FBlock;
    TBufferRef FCached;  // a block read through the cache
};

}  // namespace cairn
