// The index file as the page store of its trees: pages pinned from the block
// cache, unpacked for the key format of the tree that asks.

#include <climits>

#include "db/engine/core/DataEngine.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/index/PageBuffer.h"

namespace cairn {

namespace {

bool SameLayout(const TPage& Page, const TKeyFormat& Format)
{
    return Page.KeySize() == Format.KeySize && Page.KeyUnique() == Format.KeyUnique &&
           Page.KeyCompressionType() == Format.KeyCompressionType && Page.NoKeyStatistics() == Format.NoKeyStatistics;
}

}  // namespace

std::unique_ptr<TBuffer> TIndexFile::NewBuffer() { return std::make_unique<TPageBuffer>(*this); }

bool TIndexFile::CanAppendPages(std::uint32_t Count) const
{
    if (Count == 0) return true;
    if (FHeader.NextEndingPage == 0) return false;
    // The last of them is appended while the file holds the others, and the
    // page count after it must stay a valid one.
    const std::uint64_t Last = std::uint64_t{FHeader.NextEndingPage} + Count - 1;
    if (Last >= static_cast<std::uint64_t>(INT32_MAX)) return false;
    return HeaderSize() + static_cast<std::int64_t>(Last - 1) * IOBlockSize() <= DataEngine().FMaximumFileSize;
}

void TIndexFile::CheckNewBlock()
{
    if (!CanAppendPages(1)) RaiseNamed(CAIRN_TABLEFULL, {});
}

void TIndexFile::IncIOBlocksUsed()
{
    ++FHeader.NextEndingPage;
    FHeader.IsDirty = true;
}

std::int32_t TIndexFile::GetMaxBuffers()
{
    const TDataEngine& Engine = DataEngine();
    return ComputeMaxBuffers(Engine.FMaxIndexBufferSize, static_cast<std::int32_t>(Engine.FMaxIndexBufferCount));
}

TPageRef TIndexFile::Pin(TBufferRef Buffer, std::uint32_t Number, const TKeyFormat& Format)
{
    TPinnedPage& Pinned = FPinned[Number];
    if (!Pinned.Buffer) Pinned.Buffer = std::move(Buffer);
    TPageBuffer& Page = Pinned.Buffer.As<TPageBuffer>();
    const bool Fits = Page.Valid() && SameLayout(Page.Page(), Format);
    if (!Fits && (Pinned.Pins > 0 || !Page.Reformat(Format))) {
        if (Pinned.Pins == 0) FPinned.erase(Number);
        RaiseNamed(CAIRN_INDEXCORRUPT, {});
    }
    ++Pinned.Pins;
    return TPageRef(this, &Page.Page(), Number);
}

TPageRef TIndexFile::FetchPage(std::uint32_t Number, const TKeyFormat& Format)
{
    if (Number == 0 || Number > PageCount()) RaiseNamed(CAIRN_INDEXCORRUPT, {});
    TBufferRef Buffer;
    if (FPinned.count(Number) == 0) {
        // Trees change only under the table's write lock, after the cursor
        // checked for changes by other processes: no cursor, no restart.
        if (!GetBuffer(nullptr, -1, DirectionNone, false, static_cast<std::int32_t>(Number), Buffer))
            RaiseNamed(CAIRN_INDEXCORRUPT, {});
    }
    return Pin(std::move(Buffer), Number, Format);
}

TPageRef TIndexFile::AppendPage(const TKeyFormat& Format)
{
    const std::int32_t Number = IOBlocksUsed() + 1;
    TBufferRef Buffer;
    if (!GetBuffer(nullptr, -1, DirectionNone, false, Number, Buffer)) RaiseNamed(CAIRN_INDEXCORRUPT, {});
    TPageBuffer& Page = Buffer.As<TPageBuffer>();
    Page.Page().Initialize(Format, static_cast<std::uint16_t>(BufferSize()));
    return Pin(std::move(Buffer), static_cast<std::uint32_t>(Number), Format);
}

void TIndexFile::ReleasePage(TPage& Page, std::uint32_t Number)
{
    auto It = FPinned.find(Number);
    if (It == FPinned.end() || --It->second.Pins > 0) return;
    if (Page.IsDirty()) {
        It->second.Buffer->SetDirty(true);
        Page.ClearDirty();
    }
    FPinned.erase(It);  // the buffer's pin goes: queued for writing when dirty
}

}  // namespace cairn
