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
    constexpr double Far = static_cast<double>(std::numeric_limits<std::size_t>::max() / 2);
    if (!(X > 0)) return 0;  // also NaN
    if (X >= Far) return static_cast<std::size_t>(Far);
    return static_cast<std::size_t>(X);
}

}  // namespace

TIndexSpan TGraphPoints::SpanFor(double XMin, double XMax)
{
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

bool TGraphPoints::AnyLost(std::size_t First, std::size_t Last) const
{
    return std::any_of(FLost.begin() + static_cast<std::ptrdiff_t>(First),
                       FLost.begin() + static_cast<std::ptrdiff_t>(Last), [](unsigned char L) { return L != 0; });
}

void TGraphPoints::AppendSlice(std::vector<TGraphPoint>& Out, std::size_t First, std::size_t Last,
                               bool& LostPending) const
{
    std::size_t Low = Last, High = Last;
    for (std::size_t I = First; I < Last; ++I) {
        if (FLost[I]) continue;
        if (Low == Last || FValues[I] < FValues[Low]) Low = I;
        if (High == Last || FValues[I] > FValues[High]) High = I;
    }
    if (Low == Last) {  // only lost outcomes here
        LostPending = true;
        return;
    }
    const std::size_t A = std::min(Low, High);
    const std::size_t B = std::max(Low, High);
    const bool Opening = Out.empty();
    Out.push_back({static_cast<double>(A), FValues[A], !Opening && (LostPending || AnyLost(First, A))});
    if (B != A) Out.push_back({static_cast<double>(B), FValues[B], AnyLost(A + 1, B)});
    LostPending = AnyLost(B + 1, Last);
}

void TGraphPoints::AppendSliceMarks(std::vector<TGraphMark>& Out, std::size_t First, std::size_t Last,
                                    double Top) const
{
    std::size_t Lost = Last, Slowest = Last;
    for (std::size_t I = First; I < Last; ++I) {
        if (FLost[I]) {
            if (Lost == Last) Lost = I;
        } else if (FValues[I] > Top && (Slowest == Last || FValues[I] > FValues[Slowest])) {
            Slowest = I;
        }
    }
    const auto Add = [&](std::size_t I, TGraphMarkKind Kind) {
        if (I != Last) Out.push_back({static_cast<double>(I), Kind});
    };
    Add(std::min(Lost, Slowest), Lost < Slowest ? TGraphMarkKind::Lost : TGraphMarkKind::Clipped);
    Add(std::max(Lost, Slowest), Lost < Slowest ? TGraphMarkKind::Clipped : TGraphMarkKind::Lost);
}

}  // namespace harrowmark::app
