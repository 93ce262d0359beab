// Blocks of the BLOB file: fetching a block of a chain, taking blocks from the
// free chain, and giving chains back to it.

#include <limits>
#include <utility>
#include <vector>

#include "db/engine/blob/BlobFile.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/core/ErrorCodes.h"

namespace cairn {

bool TBlobFile::FetchBlock(TBufferCursor* Cursor, std::int32_t Number, TBufferRef& Block, std::int32_t Wanted)
{
    if (Number < 1 || Number > IOBlocksUsed()) BuffersCorrupt();
    // The wish holds for this request only, also when the read raises.
    struct TWishScope {
        std::int32_t& Wish;
        ~TWishScope() { Wish = 1; }
    } scope{FReadAheadWish};
    FReadAheadWish = Wanted;
    if (!GetBuffer(Cursor, 0, DirectionForward, Wanted > 1, Number, Block)) return false;
    // Whoever else holds this block is walking a chain that shares it.
    if (Block->UseCount() > 1) {
        Block.Release();
        BuffersCorrupt();
    }
    return true;
}

bool TBlobFile::AllocateBlock(TBufferCursor* Cursor, TBufferRef& Block)
{
    const std::int32_t number = GetNextFreeBlockNumber();
    if (number == FHeader.NextEndingBlock) {
        if (!GetBuffer(Cursor, 0, DirectionNone, false, number, Block)) return false;
        Block.As<TBlock>().Initialize(0);
        Block->SetDirty();
        return true;
    }
    if (!FetchBlock(Cursor, number, Block)) return false;
    TBlock& block = Block.As<TBlock>();
    SetNextFreeBlockNumber(NextFreeBlockAfter(Block));
    block.Initialize(0);
    block.SetDirty();
    return true;
}

std::int32_t TBlobFile::NextFreeBlockAfter(TBufferRef& Block)
{
    const TBlock& block = Block.As<TBlock>();
    // A block that still heads a value or follows another is not free: taking
    // it would overwrite a stored value.
    const std::int32_t next = block.NextNumber();
    if (block.Signature() != 0 || block.PrevNumber() != 0 || next < 0 || next > IOBlocksUsed()) {
        Block.Release();
        BuffersCorrupt();
    }
    return next;
}

bool TBlobFile::CanAppendBlocks(std::int32_t Count) const
{
    if (Count <= 0) return true;
    // The last of them is appended while the file holds the others; the
    // block count must stay a positive 32-bit number as well.
    const std::int64_t used = std::int64_t{IOBlocksUsed()} + Count - 1;
    return HeaderSize() + used * IOBlockSize() <= DataEngine().FMaximumFileSize &&
           used < std::numeric_limits<std::int32_t>::max() - 1;
}

bool TBlobFile::EnsureFreeBlocks(TBufferCursor* Cursor, std::int32_t Count)
{
    std::int32_t onChain = 0;
    for (std::int32_t number = FHeader.NextFreeBlock; number != 0 && onChain < Count; ++onChain) {
        TBufferRef block;
        if (!FetchBlock(Cursor, number, block)) return false;
        number = NextFreeBlockAfter(block);
    }
    if (!CanAppendBlocks(Count - onChain)) RaiseTableError(CAIRN_TABLEFULL);
    return true;
}

void TBlobFile::ReleaseBlock(TBlock& Block)
{
    Block.Initialize(0);
    Block.SetNextNumber(FHeader.NextFreeBlock);
    Block.SetDirty();
    SetNextFreeBlockNumber(Block.Number());
}

bool TBlobFile::ReleaseChain(TBufferCursor* Cursor, std::int32_t First, std::int32_t ExpectedPrev,
                             std::int32_t HeadSignature)
{
    // Each block must point back at the one before it, so the walk cannot
    // come round to a block it took already; the count bound is a backstop.
    std::vector<std::int32_t> chain;
    std::int32_t number = First;
    std::int32_t prev = ExpectedPrev;
    std::int32_t signature = HeadSignature;
    while (number >= 1 && number <= IOBlocksUsed() && std::cmp_less(chain.size(), IOBlocksUsed())) {
        TBufferRef block;
        if (!GetBuffer(Cursor, 0, DirectionForward, false, number, block)) return false;
        const TBlock& b = block.As<TBlock>();
        if (b.PrevNumber() != prev || b.Signature() != signature) break;
        chain.push_back(number);
        prev = number;
        signature = 0;
        number = b.NextNumber();
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TBufferRef block;
        if (!GetBuffer(Cursor, 0, DirectionNone, false, *it, block)) return false;
        ReleaseBlock(block.As<TBlock>());
    }
    return true;
}

}  // namespace cairn
