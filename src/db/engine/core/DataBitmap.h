#pragma once
// A growable set of bits, numbered from 0: record locks, semaphores, filters
// and ranges. Bits beyond the size read as clear. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace cairn {

class TDataBitmap {
public:
    explicit TDataBitmap(std::size_t Size = 0);

    std::size_t Size() const { return FSize; }
    // Bits added are clear; bits beyond the new size are dropped.
    void Resize(std::size_t Size);

    bool Test(std::size_t Bit) const;
    // Grows the bitmap to hold Bit.
    void Set(std::size_t Bit);
    void Clear(std::size_t Bit);
    void SetAll();
    void ClearAll();

    // Number of set bits.
    std::size_t Count() const;
    bool Any() const;
    // The first set bit at or after From / the last one at or before From.
    std::optional<std::size_t> FindNext(std::size_t From) const;
    std::optional<std::size_t> FindPrevious(std::size_t From) const;

    // In place; the size becomes the larger of the two.
    void AndWith(const TDataBitmap& Other);
    void OrWith(const TDataBitmap& Other);

    bool operator==(const TDataBitmap& Other) const = default;

private:
    static constexpr std::size_t WordBits = 64;
    void ClearTail();

    std::vector<std::uint64_t> FWords;
    std::size_t FSize = 0;
};

}  // namespace cairn
