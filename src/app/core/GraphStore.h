#pragma once
// The live graph's points in bounded memory, however long the run: the most
// recent points exactly, older ones as buckets that each keep the lowest and
// highest reply they cover (with its X) and where their lost outcomes lie.
//
// The first LevelCapacity points stay as they are (the bottom axis starts
// out over the start of the run). After them, level 0 holds the last
// LevelCapacity points one by one; level K holds LevelCapacity buckets of
// 2^K points, older than those of level K - 1. When a level is full, its two
// oldest buckets merge into one of the next level.
// A bucket at age A thus covers at most about A / LevelCapacity points, so a
// range reaching back to age A, drawn at up to 2048 points, gets several
// buckets per slice: the reduction draws the same real points (the slices'
// lowest and highest) as a reading of every point would, give or take the
// bucket a slice border cuts. Memory: 128 KiB for the first points and per
// level, 8 levels (1.1 MiB in all) for a week at one point a second, 13 for
// a year, never more than MaxLevels (the oldest bucket of the last level is
// dropped once it is full, after 2^31 * LevelCapacity points).
//
// Selection speaks in the indices and types of TGraphPoints (X = index), so
// a chart can draw from either. Not thread-safe.

#include "app/core/GraphPoints.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace harrowmark::app {

class TGraphStore {
public:
    static constexpr std::size_t LevelCapacity = 4096;
    static constexpr std::size_t MaxLevels = 32;

    TGraphStore();

    // Lost: an outcome without a reply (its Y, the time waited, is not drawn).
    void Append(double Y, bool Lost = false);
    // Points appended so far, those merged or dropped included.
    std::size_t Count() const { return FCount; }
    // Whether the outcome at Index was lost; where it is no longer held
    // exactly, whether its bucket holds a lost outcome. Throws
    // std::out_of_range for an index not held.
    bool LostAt(std::size_t Index) const;

    // As TGraphPoints::Select and SelectMarks, over what is held: a bucket
    // counts in the slice its first point falls in.
    std::vector<TGraphPoint> Select(TIndexSpan Span, std::size_t Budget) const;
    std::vector<TGraphMark> SelectMarks(TIndexSpan Span, std::size_t Budget, double Top) const;
    // The line and the marks of Span in one reading, in slices of Width
    // points at multiples of Width (slice K: [K * Width, (K + 1) * Width)),
    // each reduced as Select reduces one: a point appended changes only the
    // last slice, so a chart's line and marks stay as they were up to there.
    // Width 1: every point.
    void SelectInSlices(TIndexSpan Span, std::size_t Width, double Top, std::vector<TGraphPoint>& Line,
                        std::vector<TGraphMark>& Marks) const;

    // The bytes the store has allocated, its own object included.
    std::size_t MemoryBytes() const;

private:
    // The extremes and losses of a run of points, at positions of type
    // TAt; None where there is none (Low/High: no reply; FirstLost/LastLost:
    // no loss).
    template <typename TAt>
    struct TExtremes {
        static constexpr TAt None = static_cast<TAt>(-1);
        double LowY = 0;
        double HighY = 0;
        TAt Low = None;
        TAt High = None;
        TAt FirstLost = None;
        TAt LastLost = None;
    };
    // Positions are offsets from the bucket's first point.
    using TBucket = TExtremes<std::uint32_t>;
    // A run of buckets in the store's indices, as the selection reads it.
    struct TRun : TExtremes<std::size_t> {
        std::size_t Start = 0;
        std::size_t End = 0;
    };
    // Invariant: Ring[(Head + I) % LevelCapacity], I < Size, is the bucket of
    // points [First + I * 2^K, First + (I + 1) * 2^K) of level K; level K's
    // points end where level K - 1's begin, level 0's at Count(); the
    // highest level's begin at LevelCapacity until it drops its oldest.
    struct TLevel {
        std::vector<TBucket> Ring;
        std::size_t Head = 0;
        std::size_t Size = 0;
        std::size_t First = 0;
    };

    // Later lies after Into, its positions already Into's: on equal values
    // the earlier point stays.
    template <typename TAt>
    static void Merge(TExtremes<TAt>& Into, const TExtremes<TAt>& Later);
    static TRun RunOf(const TBucket& Bucket, std::size_t Start, std::size_t Width);
    void Push(std::size_t K, const TBucket& Bucket, std::size_t Start);
    // Calls Visit(TRun) for each bucket holding points of [First, Last), in X order.
    template <typename TVisit>
    void ForEachRun(std::size_t First, std::size_t Last, TVisit Visit) const;
    // Calls Slice(Summary, Losses) for each slice of Span, in Budget / 2
    // equal parts of the points held (or one per point) or, TAligned, of
    // Width points at multiples of Width: its buckets as one run, and those
    // of them that hold a lost outcome. A bucket counts in the slice its
    // first point falls in; EndOf(At) is the end of the slice holding At.
    struct TAligned {};
    template <typename TSlice>
    void ForEachSlice(TIndexSpan Span, std::size_t Budget, TSlice Slice) const;
    template <typename TSlice>
    void ForEachSlice(TIndexSpan Span, std::size_t Width, TAligned, TSlice Slice) const;
    template <typename TEndOf, typename TSlice>
    void ForEachSliceEnding(std::size_t First, std::size_t Last, TEndOf EndOf, TSlice Slice) const;
    // What a slice adds to the line (LostPending: a lost outcome follows the
    // line's last point; updated) and to the marks.
    static void AddLine(std::vector<TGraphPoint>& Out, const TRun& S, const std::vector<TRun>& Losses,
                        bool& LostPending);
    static void AddMarks(std::vector<TGraphMark>& Out, const TRun& S, double Top);
    // Whether a loss of Losses may lie in [From, To): a bucket whose losses
    // start before and end after the interval is taken to have one there.
    static bool AnyLost(const std::vector<TRun>& Losses, std::size_t From, std::size_t To);

    std::vector<TBucket> FHead;   // points [0, LevelCapacity), one by one
    std::vector<TLevel> FLevels;  // reserved to MaxLevels: a level never moves
    std::size_t FCount = 0;
};

}  // namespace harrowmark::app
