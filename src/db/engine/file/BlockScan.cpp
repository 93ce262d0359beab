/*
 * Serves blocks out of large file reads and falls back to the cache for those a read did not
 * bring. Next advances the number and starts a new run once past the current one. ReadRun records
 * how far its read reached, and Next picks the source by that.
 */
#include "db/engine/file/BlockScan.h"

#include <algorithm>
#include <span>

#include "db/engine/core/CairnEngineError.h"

namespace cairn {

TBlockScan::TBlockScan(TBufferedFile& File, std::int32_t First, std::int32_t Last, std::size_t FirstRunBytes)
    : FFile(File), FNumber(First - 1), FLast(Last), FRunFirst(First), FRunLast(First - 1),
      FRunCovered(First - 1), FRunBytes(std::min(FirstRunBytes, RunBytes)), FBlock(File.NewBuffer())
{
}

TBuffer* TBlockScan::Next()
{
    FCached.Release();
    if (FNumber >= FLast) return nullptr;
    ++FNumber;
    if (FNumber > FRunLast) ReadRun();
    if (FNumber > FRunCovered) {
        if (!FFile.GetBuffer(nullptr, 0, TBufferedFile::DirectionNone, false, FNumber, FCached))
            return nullptr;  // without a cursor the cache never asks for a restart
        return FCached.get();
    }
    const std::size_t Size = FFile.IOBlockSize();
    FBlock->Read(std::span<const std::uint8_t>(FRun).subspan(static_cast<std::size_t>(FNumber - FRunFirst) * Size, Size));
    return FBlock.get();
}

void TBlockScan::ReadRun()
{
    const std::size_t Size = FFile.IOBlockSize();
    // With 4096-byte blocks and FRunBytes at 65536 the run has 16 blocks, the next 32, growing to
    // 256.
    const auto Blocks = static_cast<std::int32_t>(std::max<std::size_t>(1, FRunBytes / Size));
    FRunBytes = std::min(2 * FRunBytes, RunBytes);
    FRunFirst = FNumber;
    FRunLast = FNumber + std::min(Blocks, FLast - FNumber + 1) - 1;
    // Set before the read, so that a read that raises leaves no block covered.
    FRunCovered = FRunFirst - 1;
    FRun.resize(static_cast<std::size_t>(FRunLast - FRunFirst + 1) * Size);
    std::int64_t Got = 0;
    try {
        TFileSectionLock Section(FFile);
        FFile.Seek(0, FFile.HeaderSize() + static_cast<std::int64_t>(FRunFirst - 1) * static_cast<std::int64_t>(Size));
        Got = FFile.Read(FRun.data(), FRun.size(), true);
    } catch (const ECairnEngineError&) {
        // Every block of the run is read alone; those that fail say why.
        return;
    }
    // A partial block is not covered: 10000 bytes read of 4096-byte blocks cover two.
    FRunCovered = FRunFirst - 1 + static_cast<std::int32_t>(static_cast<std::size_t>(Got) / Size);
}

}  // namespace cairn
