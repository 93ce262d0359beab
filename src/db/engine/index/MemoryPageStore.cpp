/*
 * Keeps index pages in memory as raw images and hands out decoded pages by reference. The first
 * pin of a page decodes its image, later pins share that decoded page, and the last release writes
 * it back if it changed. Until then the image may be older than the page.
 */
#include "db/engine/index/MemoryPageStore.h"

#include "db/engine/index/IndexFile.h"

namespace cairn {

TMemoryPageStore::TMemoryPageStore(TDataEngine& Engine, std::uint32_t PageSize, std::string TableName)
    : FEngine(Engine), FPageSize(PageSize), FTableName(std::move(TableName))
{
}

void TMemoryPageStore::RaiseError(std::uint16_t Code, const std::string& IndexName)
{
    TErrorNames Names;
    Names.TableName = FTableName;
    Names.IndexName = IndexName;
    FEngine.RaiseError(Code, Names);
}

TPageRef TMemoryPageStore::Pin(std::uint32_t Number, const TKeyFormat& Format, bool Fresh)
{
    // Page numbers start at 1, so page n has image n - 1. The format matters just for the pin that
    // creates the decoded page.
    TPinned& Pinned = FPinned[Number];
    if (!Pinned.Page) {
        Pinned.Page = std::make_unique<TPage>();
        Pinned.Page->Initialize(Format, PageBufferSize());
        if (!Fresh && !Pinned.Page->Read(FImages[Number - 1])) {
            // The entry was made before the read; left in place, it would pass for a decoded page
            // at the next fetch.
            FPinned.erase(Number);
            RaiseError(CAIRN_INDEXCORRUPT);
        }
    }
    ++Pinned.Pins;
    return TPageRef(this, Pinned.Page.get(), Number);
}

TPageRef TMemoryPageStore::FetchPage(std::uint32_t Number, const TKeyFormat& Format)
{
    if (Number == 0 || Number > PageCount()) RaiseError(CAIRN_INDEXCORRUPT);
    return Pin(Number, Format, false);
}

bool TMemoryPageStore::CanAppendPages(std::uint32_t Count) const
{
    const std::int64_t Pages = std::int64_t{PageCount()} + Count;
    // Applies the size limit a file would have, in 64 bits so that large products do not wrap.
    // With 3 pages and Count 1 it tests the header plus 3 page sizes.
    return Count == 0 || static_cast<std::int64_t>(IndexFileHeaderSize) + (Pages - 1) * FPageSize <= FEngine.FMaximumFileSize;
}

TPageRef TMemoryPageStore::AppendPage(const TKeyFormat& Format)
{
    if (!CanAppendPages(1)) RaiseError(CAIRN_TABLEFULL);
    FImages.emplace_back(FPageSize, 0);
    return Pin(PageCount(), Format, true);
}

void TMemoryPageStore::ReleasePage(TPage& Page, std::uint32_t Number)
{
    auto It = FPinned.find(Number);
    if (It == FPinned.end() || --It->second.Pins > 0) return;
    // Must precede the erase, which destroys the decoded page.
    if (Page.IsDirty()) Page.Write(FImages[Number - 1]);
    FPinned.erase(It);
}

}  // namespace cairn
