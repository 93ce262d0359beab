#pragma once
// A multi-resolution summary of the outcomes in a TOutcomeStore, built as
// they are appended, so any stretch of a year's log reads as one column of
// a graph in a few dozen steps: how many outcomes, how many lost, the
// fastest and slowest reply, and the 5th, 50th and 95th percentile of the
// replies. General over any store of outcomes by index (the live graph's
// points could use it the same way).
//
// Level 0 holds a bucket per LeafOutcomes outcomes, each level above one per
// Fan buckets of the level below; a bucket keeps its counts, exact minimum
// and maximum and a histogram of the round trips (a bin per millisecond
// below 16 ms, then four per doubling up to 65 s). A stretch of at most
// ExactOutcomes outcomes is computed from the outcomes themselves (exact
// nearest-rank percentiles, as TWindowStatistics gives); a longer one from
// the buckets inside it and the outcomes at its two ends, its percentiles
// read from the histogram (within a bin, placed by rank: a few percent off
// at most) and clamped to the exact minimum and maximum.
//
// Memory: 144 bytes per 1024 outcomes (0.14 bytes an outcome) plus 1/8 of
// that for the levels above.
//
// Invariants: FLeaves has Count() / LeafOutcomes complete buckets; a
// bucket of level L covers outcomes [i * Span(L), (i + 1) * Span(L)); the
// outcomes after the last complete leaf are in FOpen.
// Not thread-safe.

#include "app/history/OutcomeStore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace harrowmark::app {

struct TColumnSummary {
    std::size_t Outcomes = 0;
    std::size_t Lost = 0;
    // Of the replies; all 0 when none came.
    double Minimum = 0, Maximum = 0;
    double Low = 0, Median = 0, High = 0;  // 5th, 50th, 95th percentile
    std::size_t Replies() const { return Outcomes - Lost; }
};

class TOutcomeSummary {
public:
    static constexpr std::size_t LeafOutcomes = 1024;  // a leaf's counts fit 16 bits
    static constexpr std::size_t Fan = 16;
    static constexpr std::size_t ExactOutcomes = 1024;
    static constexpr std::size_t Bins = 64;

    // Takes the next outcome of the store, appended there already.
    void Append(const TOutcomeSample& Outcome);
    void Clear() { *this = TOutcomeSummary(); }
    std::size_t Count() const { return FCount; }
    // The outcomes [First, Last) of Store, the store this summary was fed.
    TColumnSummary Summarize(const TOutcomeStore& Store, std::size_t First, std::size_t Last) const;
    std::size_t MemoryBytes() const;

    static std::size_t BinOf(double Ms);
    static double BinLow(std::size_t Bin);

private:
    // Counts of TCount: 16 bits hold a leaf's, the levels above need 32.
    template <typename TCount>
    struct TBucket {
        std::uint32_t Outcomes = 0;
        std::uint32_t Lost = 0;
        float Minimum = 0, Maximum = 0;  // of the replies, when any
        std::array<TCount, Bins> Histogram{};
        void Add(const TOutcomeSample& Outcome);
        template <typename TOther>
        void Add(const TBucket<TOther>& Other);
    };
    using TLeaf = TBucket<std::uint16_t>;
    using TWide = TBucket<std::uint32_t>;
    static std::size_t Span(std::size_t Level);
    static TColumnSummary Exact(const TOutcomeStore& Store, std::size_t First, std::size_t Last);
    static TColumnSummary FromBucket(const TWide& Bucket);
    template <typename TLevel>
    static TWide Merged(const TLevel& Level);
    std::size_t Levels() const { return FLeaves.empty() ? 0 : 1 + FUpper.size(); }
    std::size_t LevelSize(std::size_t Level) const { return Level ? FUpper[Level - 1].size() : FLeaves.size(); }

    std::vector<TLeaf> FLeaves;              // level 0
    std::vector<std::vector<TWide>> FUpper;  // levels 1, 2, ...
    TLeaf FOpen;
    std::size_t FCount = 0;
};

}  // namespace harrowmark::app
