#pragma once
// What the index trees need from the file that holds their pages: pinned
// pages by number, appending, the free-page chain head and the root entries.
// The index file implements it over its page cache; tests and benchmarks use
// TMemoryPageStore.
//
// A TPageRef pins one page until it is destroyed; several refs to the same
// page may exist at once and see the same TPage. Changes made through a ref
// reach the file when the store writes the page out (the page is dirty).

#include <cstdint>
#include <string>
#include <utility>

#include "db/engine/index/Page.h"

namespace cairn {

class TPageStore;

class TPageRef {
public:
    TPageRef() = default;
    TPageRef(TPageStore* Store, TPage* Page, std::uint32_t Number) : FStore(Store), FPage(Page), FNumber(Number) {}
    TPageRef(TPageRef&& Other) noexcept { *this = std::move(Other); }
    TPageRef& operator=(TPageRef&& Other) noexcept;
    TPageRef(const TPageRef&) = delete;
    TPageRef& operator=(const TPageRef&) = delete;
    ~TPageRef() { Reset(); }

    TPage* operator->() const { return FPage; }
    TPage& operator*() const { return *FPage; }
    std::uint32_t Number() const { return FNumber; }
    explicit operator bool() const { return FPage != nullptr; }
    void Reset();

private:
    TPageStore* FStore = nullptr;
    TPage* FPage = nullptr;
    std::uint32_t FNumber = 0;
};

class TPageStore {
public:
    virtual ~TPageStore() = default;

    // Page Number, read and initialised for the given key format. A number
    // outside 1 ... PageCount() or a page that does not unpack raises 8965.
    virtual TPageRef FetchPage(std::uint32_t Number, const TKeyFormat& Format) = 0;
    // Appends page PageCount() + 1, zeroed and initialised (9479 at the file size limit).
    virtual TPageRef AppendPage(const TKeyFormat& Format) = 0;
    // Whether Count pages can be appended one after the other without
    // reaching the file size limit.
    virtual bool CanAppendPages(std::uint32_t Count) const = 0;
    virtual std::uint32_t PageCount() const = 0;
    virtual std::uint16_t PageBufferSize() const = 0;  // page size - 13

    virtual std::uint32_t NextFreePage() const = 0;
    virtual void SetNextFreePage(std::uint32_t Number) = 0;
    virtual std::uint32_t RootPage(std::size_t Slot) const = 0;
    virtual void SetRootPage(std::size_t Slot, std::uint32_t Number) = 0;

    // Raises an engine error naming the store's table (and the index, when given).
    [[noreturn]] virtual void RaiseError(std::uint16_t Code, const std::string& IndexName = {}) = 0;

protected:
    friend class TPageRef;
    virtual void ReleasePage(TPage& Page, std::uint32_t Number) = 0;
};

inline TPageRef& TPageRef::operator=(TPageRef&& Other) noexcept
{
    if (this != &Other) {
        Reset();
        FStore = std::exchange(Other.FStore, nullptr);
        FPage = std::exchange(Other.FPage, nullptr);
        FNumber = std::exchange(Other.FNumber, 0);
    }
    return *this;
}

inline void TPageRef::Reset()
{
    if (FStore && FPage) FStore->ReleasePage(*FPage, FNumber);
    FStore = nullptr;
    FPage = nullptr;
    FNumber = 0;
}

}  // namespace cairn
