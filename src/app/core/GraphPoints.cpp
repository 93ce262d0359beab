/*
 * Keeps each appended outcome and picks the line points and marks to draw for a span within a
 * budget. Append extends the values, the loss flags and the bucket summaries together, and
 * selection relies on the three staying in step. ForEachSlice cuts a span the same way for Select
 * and SelectMarks, and Summarize finds a slice's extremes from whole buckets plus the loose points
 * at its ends.
 */
#include "app/core/GraphPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace harrowmark::app {

namespace {

// Clamps a point position to an index, treating everything at or below zero
// as the first point and far-away positions as "beyond any real series".
std::size_t ToIndex(double X)
{
    // Half the index range leaves room for the + 1 in SpanFor. The comparison has to come before
    // the cast, as converting a double too large for the integer type is undefined.
    constexpr double Far = static_cast<double>(std::numeric_limits<std::size_t>::max() / 2);
    if (!(X > 0)) return 0;  // also NaN
    if (X >= Far) return static_cast<std::size_t>(Far);
    return static_cast<std::size_t>(X);
}

}  // namespace

TIndexSpan TGraphPoints::SpanFor(double XMin, double XMax)
{
    // The negated test also refuses nan. An X range of 10 to 20 gives the indices 9 up to but not
    // including 22.
    if (!(XMin <= XMax)) return {};
    const double Low = std::floor(XMin) - 1;
    const double High = std::ceil(XMax) + 1;
    if (High < 0) return {};
    return {ToIndex(Low), ToIndex(High) + 1};
}

template <typename TSlice>
void TGraphPoints::ForEachSlice(TIndexSpan Span, std::size_t Budget, TSlice Slice) const
{
    const std::size_t First = std::min(Span.First, FValues.size());
    const std::size_t Last = std::min(Span.Last, FValues.size());
    if (First >= Last) return;
    const std::size_t Count = Last - First;
    Budget = std::max<std::size_t>(Budget, 4);
    if (Count <= Budget) {
        for (std::size_t I = First; I < Last; ++I) Slice(I, I + 1);
        return;
    }
    // Count is above Budget here, so there are fewer slices than points and none is empty.
    // Multiplying before dividing spreads the remainder: 1000 points in 3 slices end at 333, 666
    // and 1000.
    const std::size_t Slices = Budget / 2;
    for (std::size_t S = 0; S < Slices; ++S) Slice(First + Count * S / Slices, First + Count * (S + 1) / Slices);
}

std::vector<TGraphPoint> TGraphPoints::Select(TIndexSpan Span, std::size_t Budget) const
{
    std::vector<TGraphPoint> Out;
    bool LostPending = false;
    ForEachSlice(Span, Budget,
                 [&](std::size_t First, std::size_t Last) { AppendSlice(Out, First, Last, LostPending); });
    return Out;
}

std::vector<TGraphMark> TGraphPoints::SelectMarks(TIndexSpan Span, std::size_t Budget, double Top) const
{
    std::vector<TGraphMark> Out;
    ForEachSlice(Span, Budget,
                 [&](std::size_t First, std::size_t Last) { AppendSliceMarks(Out, First, Last, Top); });
    return Out;
}

void TGraphPoints::Append(double Y, bool Lost)
{
    const std::size_t Index = FValues.size();
    FValues.push_back(Y);
    FLost.push_back(Lost);
    // The new bucket must exist before MergePoints writes to the last one, and the point must
    // already be stored, as MergePoints reads it by index.
    if (Index % BucketSize == 0) FBuckets.emplace_back();
    MergePoints(FBuckets.back(), Index, Index + 1);
}

void TGraphPoints::MergePoints(TSummary& Into, std::size_t First, std::size_t Last) const
{
    // Locals and plain pointers: this loop is most of a reduction's time.
    const double* Y = FValues.data();
    const unsigned char* Lost = FLost.data();
    std::size_t Low = Into.Low, High = Into.High, FirstLost = Into.FirstLost;
    for (std::size_t I = First; I < Last; ++I) {
        if (Lost[I]) {
            if (FirstLost == None) FirstLost = I;
            continue;
        }
        // Strict comparisons keep the earlier of equal points, provided the points come after
        // those already in Into.
        if (Low == None || Y[I] < Y[Low]) Low = I;
        if (High == None || Y[I] > Y[High]) High = I;
    }
    Into = {Low, High, FirstLost};
}

void TGraphPoints::Merge(TSummary& Into, const TSummary& Later) const
{
    // Later lies after Into: on equal values the earlier point stays.
    if (Into.FirstLost == None) Into.FirstLost = Later.FirstLost;
    if (Later.Low != None && (Into.Low == None || FValues[Later.Low] < FValues[Into.Low])) Into.Low = Later.Low;
    if (Later.High != None && (Into.High == None || FValues[Later.High] > FValues[Into.High])) Into.High = Later.High;
}

TGraphPoints::TSummary TGraphPoints::Summarize(std::size_t First, std::size_t Last) const
{
    TSummary S;
    if (Last < First + 2 * BucketSize) {  // too short to hold a whole bucket worth reading
        MergePoints(S, First, Last);
        return S;
    }
    // The range is at least two buckets long, so a whole bucket lies inside it whatever the
    // alignment. For 100 to 300, Head is 128 and Tail 256: 28 points, two buckets and 44 points
    // are read.
    const std::size_t Head = (First + BucketSize - 1) / BucketSize * BucketSize;
    const std::size_t Tail = Last / BucketSize * BucketSize;
    MergePoints(S, First, Head);
    for (std::size_t B = Head / BucketSize; B < Tail / BucketSize; ++B) Merge(S, FBuckets[B]);
    TSummary End;
    MergePoints(End, Tail, Last);
    Merge(S, End);
    return S;
}

bool TGraphPoints::AnyLost(std::size_t First, std::size_t Last) const
{
    const auto Lost = [this](std::size_t From, std::size_t To) {
        return std::any_of(FLost.begin() + static_cast<std::ptrdiff_t>(From),
                           FLost.begin() + static_cast<std::ptrdiff_t>(To), [](unsigned char L) { return L != 0; });
    };
    if (Last <= First + 2 * BucketSize) return First < Last && Lost(First, Last);
    const std::size_t Head = (First + BucketSize - 1) / BucketSize * BucketSize;
    const std::size_t Tail = Last / BucketSize * BucketSize;
    // The loose ends are scanned by point because their buckets may hold a loss that lies outside
    // the range.
    if (Lost(First, Head) || Lost(Tail, Last)) return true;
    for (std::size_t B = Head / BucketSize; B < Tail / BucketSize; ++B) {
        if (FBuckets[B].FirstLost != None) return true;
    }
    return false;
}

void TGraphPoints::AppendSlice(std::vector<TGraphPoint>& Out, std::size_t First, std::size_t Last,
                               bool& LostPending) const
{
    const TSummary S = Summarize(First, Last);
    if (S.Low == None) {  // only lost outcomes here
        LostPending = true;
        return;
    }
    const std::size_t A = std::min(S.Low, S.High);
    const std::size_t B = std::max(S.Low, S.High);
    const bool Opening = Out.empty();
    // The first point in Out has nothing before it to break from. Later ones break for a loss left
    // over from earlier slices or one between First and A. With extremes at 2 and 5 and a loss at
    // 3, the point at 5 breaks.
    Out.push_back({static_cast<double>(A), FValues[A], !Opening && (LostPending || AnyLost(First, A))});
    if (B != A) Out.push_back({static_cast<double>(B), FValues[B], AnyLost(A + 1, B)});
    // Assigned, not combined: the breaks above have used up the earlier losses.
    LostPending = AnyLost(B + 1, Last);
}

void TGraphPoints::AppendSliceMarks(std::vector<TGraphMark>& Out, std::size_t First, std::size_t Last,
                                    double Top) const
{
    // Last stands for not found. It is greater than the indices in the slice, so min and max below
    // still give X order, and Add drops it.
    std::size_t Lost = Last, Slowest = Last;
    if (Last < First + 2 * BucketSize) {
        for (std::size_t I = First; I < Last; ++I) {
            if (FLost[I]) {
                if (Lost == Last) Lost = I;
            } else if (FValues[I] > Top && (Slowest == Last || FValues[I] > FValues[Slowest])) {
                Slowest = I;
            }
        }
    } else {
        // The slowest reply above Top is the first of the highest, if that is above.
        const TSummary S = Summarize(First, Last);
        if (S.FirstLost != None) Lost = S.FirstLost;
        if (S.High != None && FValues[S.High] > Top) Slowest = S.High;
    }
    const auto Add = [&](std::size_t I, TGraphMarkKind Kind) {
        if (I != Last) Out.push_back({static_cast<double>(I), Kind});
    };
    Add(std::min(Lost, Slowest), Lost < Slowest ? TGraphMarkKind::Lost : TGraphMarkKind::Clipped);
    Add(std::max(Lost, Slowest), Lost < Slowest ? TGraphMarkKind::Clipped : TGraphMarkKind::Lost);
}

}  // namespace harrowmark::app
