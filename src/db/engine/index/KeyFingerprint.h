#pragma once
// TKeyFingerprint: a summary of a set of (key, record number) entries that
// does not depend on their order, so that a tree read in key order and the
// records read in slot order can be compared in one pass each, without a
// lookup per record and without holding either side.
//
// Each entry's 64-bit hash is added to one sum and its square to another,
// and the entries are counted. Equal sets give equal fingerprints; unequal
// ones give equal fingerprints only by a chance near 2^-64. Callers treat a
// match as "every entry is there" and a mismatch as "look closer", never
// the reverse.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cairn {

class TKeyFingerprint {
public:
    void Add(const std::uint8_t* Key, std::size_t KeySize, std::uint32_t Record);
    std::uint64_t Count() const { return FCount; }
    // The entries' summaries only; the scratch bytes do not count.
    bool operator==(const TKeyFingerprint& Other) const
    {
        return FCount == Other.FCount && FSum == Other.FSum && FSquareSum == Other.FSquareSum;
    }

private:
    std::uint64_t FCount = 0;
    std::uint64_t FSum = 0;
    std::uint64_t FSquareSum = 0;
    std::vector<std::uint8_t> FBytes;  // key, then number
};

}  // namespace cairn
