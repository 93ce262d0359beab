#pragma once
// The points of the live graph: Y values at X = 0, 1, 2, ..., kept for the life
// of the process, and the selection of what a chart must draw for an X range.
//
// A day at one ping per second is 86,400 points, while the axes show only a
// window of them (0 to 600 by default). Drawing only the window, and reducing a
// window wider than the plot to the minimum and maximum of each slice, keeps
// appending and repainting cheap however long the session runs. A window
// of a week is reduced from summaries of 64 points each (lowest, highest,
// first lost), so the reduction reads a few points per slice instead of every
// one; the result is the same as a reading of every point.

#include <cstddef>
#include <vector>

namespace harrowmark::app {

struct TGraphPoint {
    double X;
    double Y;
    // A lost outcome lies between this point and the point before it: the
    // line breaks here, so a loss never reads as a time between two replies.
    bool BreakBefore = false;
};

// What the graph draws at the top edge of its visible range instead of a
// line point: an outcome without a reply (timeout, error), or a reply slower
// than the range shows.
enum class TGraphMarkKind { Lost,
                            Clipped };

struct TGraphMark {
    double X;
    TGraphMarkKind Kind;
};

// The indices [First, Last) of the stored points a chart draws for an X range:
// every point inside it plus one neighbour on each side, so the line runs on
// to the plot's edges.
struct TIndexSpan {
    std::size_t First = 0;
    std::size_t Last = 0;
    std::size_t Size() const { return Last - First; }
    bool Contains(std::size_t Index) const { return Index >= First && Index < Last; }
};

class TGraphPoints {
public:
    // Lost: an outcome without a reply; its Y (the time waited) is kept but
    // drawn as a mark, not as a line point.
    void Append(double Y, bool Lost = false);
    bool LostAt(std::size_t Index) const { return FLost.at(Index) != 0; }
    std::size_t Count() const { return FValues.size(); }
    double At(std::size_t Index) const { return FValues.at(Index); }

    // Span that may grow past Count(): an index below Last is inside the
    // window even when it has not been appended yet.
    static TIndexSpan SpanFor(double XMin, double XMax);

    // The points of Span that exist, at most Budget of them (Budget >= 4):
    // when there are more, each of Budget / 2 equal slices contributes its
    // lowest and its highest point, in X order, so peaks stay visible.
    // Lost outcomes are left out of the line and break it (BreakBefore).
    std::vector<TGraphPoint> Select(TIndexSpan Span, std::size_t Budget) const;

    // The marks of Span for a visible range topped at Top: each lost outcome
    // and each reply above Top, in X order; over the same slices as Select,
    // at most one mark of each kind per slice (its first lost outcome, its
    // slowest reply).
    std::vector<TGraphMark> SelectMarks(TIndexSpan Span, std::size_t Budget, double Top) const;

private:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);
    static constexpr std::size_t BucketSize = 64;

    // What a run of points holds: the first of its lowest and of its
    // highest replies, and its first lost outcome (None where there is none).
    struct TSummary {
        std::size_t Low = None;
        std::size_t High = None;
        std::size_t FirstLost = None;
    };
    void Merge(TSummary& Into, const TSummary& Later) const;
    void MergePoints(TSummary& Into, std::size_t First, std::size_t Last) const;
    TSummary Summarize(std::size_t First, std::size_t Last) const;

    // LostPending: a lost outcome follows the last point in Out; updated.
    void AppendSlice(std::vector<TGraphPoint>& Out, std::size_t First, std::size_t Last, bool& LostPending) const;
    bool AnyLost(std::size_t First, std::size_t Last) const;

    void AppendSliceMarks(std::vector<TGraphMark>& Out, std::size_t First, std::size_t Last, double Top) const;
    // Calls Slice(First, Last) for each slice Select and SelectMarks use.
    template <typename TSlice>
    void ForEachSlice(TIndexSpan Span, std::size_t Budget, TSlice Slice) const;

    // Invariant: FBuckets[B] summarizes points [B * BucketSize, (B + 1) *
    // BucketSize) of those appended, the last bucket the points it has so far.
    std::vector<double> FValues;
    std::vector<unsigned char> FLost;
    std::vector<TSummary> FBuckets;
};

}  // namespace harrowmark::app
