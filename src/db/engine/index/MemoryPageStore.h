#pragma once
// A page store that keeps every page as its packed disk image in memory.
// Fetching unpacks the image and releasing packs it back, so every operation
// goes through the same encoder and decoder as the index file. For tests,
// benchmarks and tools; not thread-safe.

#include <map>
#include <memory>
#include <vector>

#include "db/engine/core/DataEngine.h"
#include "db/engine/index/IndexHeader.h"
#include "db/engine/index/PageStore.h"

namespace cairn {

class TMemoryPageStore : public TPageStore {
public:
    TMemoryPageStore(TDataEngine& Engine, std::uint32_t PageSize, std::string TableName = "memory");

    TPageRef FetchPage(std::uint32_t Number, const TKeyFormat& Format) override;
    // The engine's file size limit applies as to an index file of these pages.
    TPageRef AppendPage(const TKeyFormat& Format) override;
    bool CanAppendPages(std::uint32_t Count) const override;
    std::uint32_t PageCount() const override { return static_cast<std::uint32_t>(FImages.size()); }
    std::uint16_t PageBufferSize() const override { return static_cast<std::uint16_t>(FPageSize - PageHeaderSize); }
    std::uint32_t NextFreePage() const override { return FNextFreePage; }
    void SetNextFreePage(std::uint32_t Number) override { FNextFreePage = Number; }
    std::uint32_t RootPage(std::size_t Slot) const override { return FRoots.at(Slot); }
    void SetRootPage(std::size_t Slot, std::uint32_t Number) override { FRoots.at(Slot) = Number; }
    [[noreturn]] void RaiseError(std::uint16_t Code, const std::string& IndexName = {}) override;

    // The packed image of a page, for tests that inspect or damage bytes.
    std::vector<std::uint8_t>& Image(std::uint32_t Number) { return FImages.at(Number - 1); }

protected:
    void ReleasePage(TPage& Page, std::uint32_t Number) override;

private:
    struct TPinned {
        std::unique_ptr<TPage> Page;
        int Pins = 0;
    };
    TPageRef Pin(std::uint32_t Number, const TKeyFormat& Format, bool Fresh);

    TDataEngine& FEngine;
    std::uint32_t FPageSize;
    std::string FTableName;
    std::vector<std::vector<std::uint8_t>> FImages;
    std::map<std::uint32_t, TPinned> FPinned;
    std::uint32_t FNextFreePage = 0;
    std::array<std::uint32_t, IndexSlotCount> FRoots{};
};

}  // namespace cairn
