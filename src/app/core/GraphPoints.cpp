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

std::vector<TGraphPoint> TGraphPoints::Select(TIndexSpan Span, std::size_t Budget) const
{
    const std::size_t First = std::min(Span.First, FValues.size());
    const std::size_t Last = std::min(Span.Last, FValues.size());
    std::vector<TGraphPoint> Out;
    if (First >= Last) return Out;
    const std::size_t Count = Last - First;
    Budget = std::max<std::size_t>(Budget, 4);
    if (Count <= Budget) {
        Out.reserve(Count);
        for (std::size_t I = First; I < Last; ++I) Out.push_back({static_cast<double>(I), FValues[I]});
        return Out;
    }
    const std::size_t Slices = Budget / 2;
    Out.reserve(Slices * 2);
    for (std::size_t S = 0; S < Slices; ++S) {
        AppendSlice(Out, First + Count * S / Slices, First + Count * (S + 1) / Slices);
    }
    return Out;
}

void TGraphPoints::AppendSlice(std::vector<TGraphPoint>& Out, std::size_t First, std::size_t Last) const
{
    if (First >= Last) return;
    const auto Begin = FValues.begin() + static_cast<std::ptrdiff_t>(First);
    const auto End = FValues.begin() + static_cast<std::ptrdiff_t>(Last);
    const auto [Low, High] = std::minmax_element(Begin, End);
    const auto LowIndex = static_cast<std::size_t>(Low - FValues.begin());
    const auto HighIndex = static_cast<std::size_t>(High - FValues.begin());
    const std::size_t A = std::min(LowIndex, HighIndex);
    const std::size_t B = std::max(LowIndex, HighIndex);
    Out.push_back({static_cast<double>(A), FValues[A]});
    if (B != A) Out.push_back({static_cast<double>(B), FValues[B]});
}

}  // namespace harrowmark::app
