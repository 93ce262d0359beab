#pragma once
// Counts of round-trip times in buckets of equal relative width, for the
// median and percentiles of a series too long to keep whole (the whole run):
// memory is fixed (BucketCount counters, about 83 KB) however long it runs.
//
// Bucket i holds the times t with Base (1 + Width)^i <= t < Base (1 + Width)^(i+1),
// Base 1 µs and Width 0.2 %; times below Base fall into bucket 0 and times
// above the last bucket (1000 s) into the last one. A bucket stands for its
// geometric middle, so a time read back is within 0.1 % (or 1 µs below
// 1 µs) of a time counted in that bucket; callers clamp it to the series'
// own minimum and maximum, which makes a single time and times all equal
// exact.
//
// The counts are kept in a binary indexed tree: adding a time and finding
// the time at a rank each cost O(log BucketCount).
// Invariant: FTree holds the Fenwick sums of the bucket counts; FCount is
// their total. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace harrowmark::app {

class TRoundTripHistogram {
public:
    static constexpr double BaseMs = 0.001;
    static constexpr double Width = 0.002;
    static const std::size_t BucketCount;

    TRoundTripHistogram();
    void Add(double TimeMs);
    std::uint64_t Count() const { return FCount; }
    // The time standing for the value at Rank (0-based, below Count()).
    double AtRank(std::uint64_t Rank) const;

    static std::size_t BucketOf(double TimeMs);
    static double MiddleOf(std::size_t Bucket);

private:
    std::vector<std::uint64_t> FTree;  // 1-based Fenwick tree over the buckets
    std::uint64_t FCount = 0;
};

}  // namespace harrowmark::app
