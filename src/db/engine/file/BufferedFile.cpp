#include "db/engine/file/BufferedFile.h"

#include <algorithm>

namespace cairn {

TBufferedFile::TBufferedFile(TDataEngine& DataEngine, TBufferedFileOwner* DataTable)
    : TEngineFile(DataEngine), FDataTable(DataTable)
{
}

TBufferedFile::~TBufferedFile() = default;

void TBufferedFile::CloseFile()
{
    FreeBuffers();
    TEngineFile::CloseFile();
}

std::unique_ptr<TBuffer> TBufferedFile::NewBuffer()
{
    return std::make_unique<TBuffer>(*this, BufferSize());
}

void TBufferedFile::CheckNewBlock() {}

std::int32_t TBufferedFile::GetDefaultReadAheadBuffers()
{
    return 1;
}

std::int32_t TBufferedFile::GetReadAheadCount(TBufferCursor*, std::uint8_t)
{
    return FReadAheadBuffers;
}

void TBufferedFile::InitializeBuffers()
{
    FCacheHits = FCacheMisses = FReads = FTotalReads = FWrites = 0;
    FMaxBuffers = std::max(1, GetMaxBuffers());
    FReadAheadBuffers = std::max(1, GetDefaultReadAheadBuffers());
}

void TBufferedFile::ClearHeader()
{
    // The blocks are gone: a cached image written back later would grow the
    // file again with stale data.
    FreeBuffers();
    {
        // The section keeps the seek and the zero-count write together, so the cut falls right
        // after the header.
        TFileSectionLock section(*this);
        Seek(0, HeaderSize());
        Write(nullptr, 0);
    }
    FlushIfForced();
    MarkWrittenTo();
}

bool TBufferedFile::WriteDefinitions()
{
    return false;
}

std::int32_t TBufferedFile::ComputeMaxBuffers(std::int64_t MaxBufferSize,
                                              std::int32_t MaxBufferCount) const
{
    // With 4096-byte images and 1048576 bytes allowed, 1048576 / (4096 + 128) gives 248, which
    // MaxBufferCount may lower further; a budget below one buffer still gives 1.
    std::int64_t limit = MaxBufferCount;
    if (BufferSize() != 0)
        limit = std::min(limit, MaxBufferSize / (static_cast<std::int64_t>(BufferSize()) + BufferObjectSize));
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, limit));
}

std::int64_t TBufferedFile::FileSize() const
{
    // Computed, not measured: appended blocks that are still only in the cache count too.
    return HeaderSize() + static_cast<std::int64_t>(IOBlocksUsed()) * IOBlockSize();
}

std::string TBufferedFile::TableName() const
{
    return FDataTable != nullptr ? FDataTable->TableName() : ProperFileName();
}

std::string TBufferedFile::ProperDataDirectoryName() const
{
    return FDataTable != nullptr ? FDataTable->ProperDataDirectoryName() : std::string{};
}

bool TBufferedFile::TableExclusive() const
{
    return Exclusive() || (FDataTable != nullptr && FDataTable->Exclusive());
}

void TBufferedFile::MarkWrittenTo()
{
    if (FDataTable != nullptr)
        FDataTable->SetWrittenTo();
}

void TBufferedFile::FlushIfForced()
{
    if (FDataTable != nullptr && FDataTable->ForceBufferFlush())
        Flush();
}

std::int64_t TBufferedFile::BlockOffset(std::int32_t Number) const
{
    // Widened before multiplying, as the product can pass 32 bits; with a 512-byte header and
    // 4096-byte blocks, block 3 starts at 8704.
    return HeaderSize() + static_cast<std::int64_t>(Number - 1) * IOBlockSize();
}

// --- The two lists ----------------------------------------------------------

// A forward scan caches blocks past the highest one and recycles the lowest:
// both ends are looked at before searching.
TBufferedFile::TBufferList::iterator TBufferedFile::LowerBound(std::int32_t Number)
{
    if (FBuffers.empty() || FBuffers.back()->FNumber < Number)
        return FBuffers.end();
    if (FBuffers.front()->FNumber >= Number)
        return FBuffers.begin();
    return std::lower_bound(FBuffers.begin(), FBuffers.end(), Number,
                            [](const std::unique_ptr<TBuffer>& b, std::int32_t n) { return b->FNumber < n; });
}

TBuffer* TBufferedFile::FindBuffer(std::int32_t Number) const
{
    if (FBuffers.empty() || FBuffers.back()->FNumber < Number || FBuffers.front()->FNumber > Number)
        return nullptr;
    // A scan asks for the block after (or before) the one it asked for last.
    for (const std::size_t at : {FFoundAt + 1, FFoundAt, FFoundAt - 1}) {
        if (at < FBuffers.size() && FBuffers[at]->FNumber == Number) {
            FFoundAt = at;
            return FBuffers[at].get();
        }
    }
    const auto it = std::lower_bound(FBuffers.begin(), FBuffers.end(), Number,
                                     [](const std::unique_ptr<TBuffer>& b, std::int32_t n) { return b->FNumber < n; });
    if (it == FBuffers.end() || (*it)->FNumber != Number)
        return nullptr;
    FFoundAt = static_cast<std::size_t>(it - FBuffers.begin());
    return it->get();
}

bool TBufferedFile::HoldsDirtyBuffers() const
{
    // Looks at the buffers, not the write queue, since a dirty buffer still in use may not have
    // been queued yet.
    return std::any_of(FBuffers.begin(), FBuffers.end(), [](const std::unique_ptr<TBuffer>& b) { return b->FIsDirty; });
}

void TBufferedFile::InsertSorted(std::unique_ptr<TBuffer> Buffer)
{
    const auto at = LowerBound(Buffer->FNumber);
    if (at != FBuffers.end() && (*at)->FNumber == Buffer->FNumber)
        BuffersCorrupt();
    Buffer->FCached = true;
    FBuffers.insert(at, std::move(Buffer));
}

std::unique_ptr<TBuffer> TBufferedFile::RemoveSorted(TBuffer& Buffer)
{
    const auto at = LowerBound(Buffer.FNumber);
    if (at == FBuffers.end() || at->get() != &Buffer)
        BuffersCorrupt();
    std::unique_ptr<TBuffer> owned = std::move(*at);
    FBuffers.erase(at);
    owned->FCached = false;
    return owned;
}

void TBufferedFile::Unlink(TBuffer& Buffer)
{
    // A new buffer has no neighbours and is at neither end, so it passes through unchanged, which
    // lets MoveToFront call this without asking.
    if (Buffer.FPrevBuffer != nullptr)
        Buffer.FPrevBuffer->FNextBuffer = Buffer.FNextBuffer;
    else if (FFirstBuffer == &Buffer)
        FFirstBuffer = Buffer.FNextBuffer;
    if (Buffer.FNextBuffer != nullptr)
        Buffer.FNextBuffer->FPrevBuffer = Buffer.FPrevBuffer;
    else if (FLastBuffer == &Buffer)
        FLastBuffer = Buffer.FPrevBuffer;
    Buffer.FNextBuffer = Buffer.FPrevBuffer = nullptr;
}

void TBufferedFile::MoveToFront(TBuffer& Buffer)
{
    if (FFirstBuffer == &Buffer)
        return;
    Unlink(Buffer);
    Buffer.FNextBuffer = FFirstBuffer;
    if (FFirstBuffer != nullptr)
        FFirstBuffer->FPrevBuffer = &Buffer;
    FFirstBuffer = &Buffer;
    if (FLastBuffer == nullptr)
        FLastBuffer = &Buffer;
}

void TBufferedFile::DropBuffer(TBuffer& Buffer)
{
    // The queue holds bare pointers, so the entry goes before the buffer is freed below.
    const auto queued = std::find(FWriteBuffers.begin(), FWriteBuffers.end(), &Buffer);
    if (queued != FWriteBuffers.end())
        FWriteBuffers.erase(queued);
    Unlink(Buffer);
    RemoveSorted(Buffer);  // the returned owner frees it
}

void TBufferedFile::FreeBuffers()
{
    FWriteBuffers.clear();
    for (std::unique_ptr<TBuffer>& buffer : FBuffers) {
        buffer->FNextBuffer = buffer->FPrevBuffer = nullptr;
        buffer->FCached = false;
        if (buffer->FUseCount > 0) {
            buffer->FOrphan = true;  // its pin frees it
            FOrphans.push_back(std::move(buffer));
        }
    }
    FBuffers.clear();
    FFirstBuffer = FLastBuffer = nullptr;
    FHeaderImage.clear();
}

// --- Obtaining a buffer -------------------------------------------------------

TBuffer* TBufferedFile::LeastRecentlyUsedFree() const
{
    for (TBuffer* b = FLastBuffer; b != nullptr; b = b->FPrevBuffer) {
        if (!b->FIsDirty && b->FUseCount == 0)
            return b;
    }
    return nullptr;
}

bool TBufferedFile::MayRecycle() const
{
    return static_cast<std::int64_t>(FWriteBuffers.size()) + FReadAheadBuffers < static_cast<std::int64_t>(FBuffers.size());
}

TBuffer* TBufferedFile::FindVictim()
{
    const bool exclusive = TableExclusive();
    // An exclusive table set to buffer everything grows instead of recycling; a shared one goes by
    // MayRecycle.
    if (exclusive ? FBufferAll : !MayRecycle())
        return nullptr;
    TBuffer* victim = LeastRecentlyUsedFree();
    // Flushing can turn queued buffers clean, so the search is worth repeating.
    if (victim == nullptr && exclusive && FlushBuffers())
        victim = LeastRecentlyUsedFree();
    return victim;
}

TBuffer& TBufferedFile::ObtainBuffer(std::int32_t DefinitionPos, std::int32_t Number)
{
    TBuffer* victim = nullptr;
    if (static_cast<std::int32_t>(FBuffers.size()) >= FMaxBuffers) {
        victim = FindVictim();
        if (victim == nullptr)
            FMaxBuffers += std::max(1, BufferExpand());
    }
    std::unique_ptr<TBuffer> owned = victim != nullptr ? RemoveSorted(*victim) : NewBuffer();
    TBuffer& buffer = *owned;
    MoveToFront(buffer);
    buffer.Initialize(DefinitionPos);
    buffer.FNumber = Number;
    buffer.FDiskImage.clear();
    InsertSorted(std::move(owned));
    return buffer;
}

// --- Shrinking ------------------------------------------------------------------

void TBufferedFile::AdjustBuffers()
{
    const std::int32_t limit = std::max(1, GetMaxBuffers());
    while (static_cast<std::int32_t>(FBuffers.size()) > limit) {
        TBuffer* victim = LeastRecentlyUsedFree();
        if (victim == nullptr && TableExclusive() && FlushBuffers())
            victim = LeastRecentlyUsedFree();
        if (victim == nullptr)
            break;
        DropBuffer(*victim);
    }
    // Buffers that could not go keep their room: with a limit of 50 and 60 left the capacity is
    // 60, with 30 left it is 50.
    FMaxBuffers = std::max(static_cast<std::int32_t>(FBuffers.size()), limit);
}

}  // namespace cairn
