#include "db/engine/blob/BlobValue.h"

#include <algorithm>
#include <limits>

#include "db/engine/blob/BlobCompression.h"
#include "db/engine/blob/BlobFile.h"
#include "db/engine/core/ErrorCodes.h"

namespace cairn {

namespace {

// Copies the Total stored bytes of the chain from `Block` (the first block,
// pinned) into `Stored`. False when the cursor must restart. Stored grows
// with the blocks read: a damaged total and block count (the header's is
// never compared with the file's size) cost no more than the chain holds.
bool ReadChain(TBlobFile& File, TBufferCursor* Cursor, TBufferRef& Block, std::size_t Total,
               std::vector<std::uint8_t>& Stored)
{
    const std::size_t perBlock = File.BufferSize();
    std::size_t done = 0;
    // A chain has at most as many links as the file has blocks; more is a loop.
    std::int32_t links = 0;
    for (;;) {
        const TBlock& block = Block.As<TBlock>();
        const std::size_t wanted = std::min(perBlock, Total - done);
        Stored.resize(done + wanted);
        done += block.GetBlockData(0, std::span(Stored).subspan(done, wanted));
        Stored.resize(done);
        const std::int32_t next = block.NextNumber();
        if (done == Total || next == 0) break;
        if (++links >= File.IOBlocksUsed()) File.BuffersCorrupt();
        const std::int32_t prev = block.Number();
        Block.Release();
        // Chains written in one go lie in consecutive blocks: read them ahead.
        const auto ahead = static_cast<std::int32_t>(
            std::min<std::size_t>((Total - done + perBlock - 1) / perBlock, File.IOBlocksUsed()));
        if (!File.FetchBlock(Cursor, next, Block, ahead)) return false;
        // A block that does not point back, or heads a value, is another
        // chain's: its bytes are not this value's.
        const TBlock& reached = Block.As<TBlock>();
        if (reached.PrevNumber() != prev || reached.Signature() != 0) File.BuffersCorrupt();
    }
    if (done < Total) File.RaiseTableError(CAIRN_ENDOFBLOB);
    return true;
}

// A block that does not point back at the one before it, or heads a value,
// belongs to another chain: writing into it would damage that value.
bool ContinuesChain(const TBlock& Candidate, std::int32_t Previous)
{
    return Candidate.PrevNumber() == Previous && Candidate.Signature() == 0;
}

// Signatures are never 0; a block with signature 0 is free or inside a chain.
bool HeadsValue(const TBlock& Block, const TBlobReference& Reference)
{
    return Reference.Signature != 0 && Block.Signature() == Reference.Signature && Block.PrevNumber() == 0;
}

// The block after `Current` in its old chain when it still follows Current,
// else a newly allocated one; linked after Current. False: restart.
bool NextBlockOfValue(TBlobFile& File, TBufferCursor* Cursor, TBlock& Current, TBufferRef& Next)
{
    const std::int32_t number = Current.NextNumber();
    bool continued = false;
    if (number != 0) {
        if (!File.FetchBlock(Cursor, number, Next)) return false;
        continued = ContinuesChain(Next.As<TBlock>(), Current.Number());
        if (!continued) Next.Release();
    }
    if (!continued && !File.AllocateBlock(Cursor, Next)) return false;
    TBlock& block = Next.As<TBlock>();
    block.SetPrevNumber(Current.Number());
    block.SetSignature(0);
    block.SetTotalLength(0);
    Current.SetNextNumber(block.Number());
    return true;
}

// Pins the first block to write into: the reference's own when it still
// carries its signature, else a new one. False: restart.
bool FirstBlockOfValue(TBlobFile& File, TBufferCursor* Cursor, const TBlobReference& Reference, TBufferRef& Block)
{
    if (Reference.FirstBlock != 0) {
        if (!File.FetchBlock(Cursor, Reference.FirstBlock, Block)) return false;
        if (HeadsValue(Block.As<TBlock>(), Reference)) return true;
        Block.Release();
    }
    return File.AllocateBlock(Cursor, Block);
}

// How many of `Blocks` blocks the write can take from the reference's own
// chain, in the order it writes them. False: restart.
bool ReusableBlocks(TBlobFile& File, TBufferCursor* Cursor, const TBlobReference& Reference, std::int32_t Blocks,
                    std::int32_t& Count)
{
    Count = 0;
    if (Reference.FirstBlock == 0) return true;
    TBufferRef block;
    if (!File.FetchBlock(Cursor, Reference.FirstBlock, block)) return false;
    if (!HeadsValue(block.As<TBlock>(), Reference)) return true;
    for (Count = 1; Count < Blocks; ++Count) {
        const std::int32_t previous = block->Number();
        const std::int32_t next = block.As<TBlock>().NextNumber();
        if (next == 0) break;
        block.Release();
        if (!File.FetchBlock(Cursor, next, block)) return false;
        if (!ContinuesChain(block.As<TBlock>(), previous)) break;
    }
    return true;
}

}  // namespace

TBlobReadStatus ReadBlobValue(TBlobFile& File, TBufferCursor* Cursor, const TBlobReference& Reference,
                              std::uint8_t Compression, std::vector<std::uint8_t>& Value)
{
    Value.clear();
    if (Reference.FirstBlock == 0) return TBlobReadStatus::Read;
    TBufferRef block;
    // The length is in the first block: read it alone, then the rest ahead.
    if (!File.FetchBlock(Cursor, Reference.FirstBlock, block)) return TBlobReadStatus::Restart;
    const TBlock& first = block.As<TBlock>();
    if (first.Signature() != Reference.Signature) {
        block.Release();
        if (Cursor != nullptr) Cursor->ReadLockTable();
        return TBlobReadStatus::Stale;
    }
    const std::int64_t total = first.TotalLength();
    if (total < 0) File.BuffersCorrupt();
    // More than the whole file holds cannot be there.
    if (total > static_cast<std::int64_t>(File.IOBlocksUsed()) * File.BufferSize())
        File.RaiseTableError(CAIRN_ENDOFBLOB);
    std::vector<std::uint8_t> stored;
    if (!ReadChain(File, Cursor, block, static_cast<std::size_t>(total), stored)) return TBlobReadStatus::Restart;
    block.Release();
    Value = Compression > 0 && !stored.empty() ? DecompressBlobValue(File.DataEngine(), stored) : std::move(stored);
    return TBlobReadStatus::Read;
}

bool WriteBlobValue(TBlobFile& File, TBufferCursor* Cursor, TBlobReference& Reference,
                    std::span<const std::uint8_t> Value, std::int32_t Signature, std::uint8_t Compression)
{
    std::vector<std::uint8_t> compressed;
    std::span<const std::uint8_t> stored = Value;
    if (Compression > 0 && !Value.empty()) {
        compressed = CompressBlobValue(File.DataEngine(), Value, Compression);
        stored = compressed;
    }
    if (stored.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        File.RaiseTableError(CAIRN_INVALIDBLOBLEN);
    if (stored.empty() && Reference.FirstBlock == 0) {
        Reference.Signature = Signature;
        return true;
    }
    // Every block the value needs beyond its own chain is made sure of
    // before the first byte changes: a full file leaves the old value.
    std::int32_t wanted = 0;
    if (!NewBlocksNeeded(File, Cursor, Reference, stored.size(), wanted)) return false;
    if (!File.EnsureFreeBlocks(Cursor, wanted)) return false;
    const std::size_t perBlock = File.BufferSize();
    TBufferRef block;
    if (!FirstBlockOfValue(File, Cursor, Reference, block)) return false;
    TBlock* current = &block.As<TBlock>();
    const std::int32_t first = current->Number();
    current->SetSignature(Signature);
    current->SetTotalLength(static_cast<std::int32_t>(stored.size()));
    for (std::size_t done = 0;;) {
        const std::size_t count = std::min(perBlock, stored.size() - done);
        current->PutBlockData(0, stored.subspan(done, count));
        if (count < perBlock) current->TruncateBlockData(static_cast<std::uint32_t>(count));
        done += count;
        if (done == stored.size()) break;
        TBufferRef next;
        if (!NextBlockOfValue(File, Cursor, *current, next)) return false;
        block = std::move(next);
        current = &block.As<TBlock>();
    }
    // Whatever followed the new last block is left over from a longer value.
    const std::int32_t leftover = current->NextNumber();
    const std::int32_t last = current->Number();
    current->SetNextNumber(0);
    block.Release();
    Reference = {first, Signature};
    return leftover == 0 || File.ReleaseChain(Cursor, leftover, last, 0);
}

bool NewBlocksNeeded(TBlobFile& File, TBufferCursor* Cursor, const TBlobReference& Reference,
                     std::size_t StoredSize, std::int32_t& Count)
{
    Count = 0;
    if (StoredSize == 0 && Reference.FirstBlock == 0) return true;
    const std::size_t perBlock = File.BufferSize();
    const auto blocks = static_cast<std::int32_t>(std::min<std::size_t>(
        std::max<std::size_t>(1, (StoredSize + perBlock - 1) / perBlock), std::numeric_limits<std::int32_t>::max()));
    std::int32_t reusable = 0;
    if (!ReusableBlocks(File, Cursor, Reference, blocks, reusable)) return false;
    Count = blocks - reusable;
    return true;
}

bool FreeBlobValue(TBlobFile& File, TBufferCursor* Cursor, const TBlobReference& Reference)
{
    if (Reference.FirstBlock == 0 || Reference.Signature == 0) return true;
    return File.ReleaseChain(Cursor, Reference.FirstBlock, 0, Reference.Signature);
}

}  // namespace cairn
