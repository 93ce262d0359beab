// The reduction of a wide span, read from summaries of runs of points,
// against a reading of every point: same points, same breaks, same marks, for
// spans that start and end anywhere in a run.

#include "app/core/GraphPoints.h"
#include "app/SameGraphSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace harrowmark::app {
namespace {

struct TSeries {
    std::vector<double> Y;
    std::vector<bool> Lost;
};

bool AnyLost(const TSeries& S, std::size_t First, std::size_t Last)
{
    for (std::size_t I = First; I < Last; ++I) {
        if (S.Lost[I]) return true;
    }
    return false;
}

// Per slice: the first lowest and first highest reply in X order, a break
// where a lost outcome lies since the previous point; marks: the first lost
// outcome and the first slowest reply above Top.
void Reference(const TSeries& S, TIndexSpan Span, std::size_t Budget, double Top, std::vector<TGraphPoint>& Line,
               std::vector<TGraphMark>& Marks)
{
    const std::size_t First = std::min(Span.First, S.Y.size()), Last = std::min(Span.Last, S.Y.size());
    if (First >= Last) return;
    const std::size_t Count = Last - First, Slices = Budget / 2;
    const bool Reduced = Count > Budget;
    const std::size_t N = Reduced ? Slices : Count;
    std::size_t Previous = First;
    bool Opened = false;
    for (std::size_t K = 0; K < N; ++K) {
        const std::size_t A0 = Reduced ? First + Count * K / Slices : First + K;
        const std::size_t B0 = Reduced ? First + Count * (K + 1) / Slices : First + K + 1;
        std::size_t Low = B0, High = B0, FirstLost = B0, Slowest = B0;
        for (std::size_t I = A0; I < B0; ++I) {
            if (S.Lost[I]) {
                if (FirstLost == B0) FirstLost = I;
                continue;
            }
            if (Low == B0 || S.Y[I] < S.Y[Low]) Low = I;
            if (High == B0 || S.Y[I] > S.Y[High]) High = I;
            if (S.Y[I] > Top && (Slowest == B0 || S.Y[I] > S.Y[Slowest])) Slowest = I;
        }
        for (const std::size_t I : {std::min(FirstLost, Slowest), std::max(FirstLost, Slowest)}) {
            if (I != B0) Marks.push_back({double(I), I == FirstLost ? TGraphMarkKind::Lost : TGraphMarkKind::Clipped});
        }
        if (Low == B0) continue;
        for (const std::size_t I : {std::min(Low, High), std::max(Low, High)}) {
            if (!Line.empty() && Line.back().X == double(I)) continue;
            Line.push_back({double(I), S.Y[I], Opened && AnyLost(S, Previous + 1, I)});
            Opened = true;
            Previous = I;
        }
    }
}

TEST(GraphPoints, AReductionFromSummariesReadsAsEveryPointWould)
{
    std::mt19937 Random(32);
    std::uniform_int_distribution<int> Value(0, 40);  // few values: ties everywhere
    std::bernoulli_distribution Lost(0.03);
    TSeries S;
    TGraphPoints Points;
    for (int I = 0; I < 20'000; ++I) {
        const bool L = Lost(Random);
        const double Y = L ? 4000 : Value(Random);
        S.Y.push_back(Y);
        S.Lost.push_back(L);
        Points.Append(Y, L);
    }
    std::uniform_int_distribution<std::size_t> Edge(0, 21'000);
    for (int Trial = 0; Trial < 60; ++Trial) {
        std::size_t A = Edge(Random), B = Edge(Random);
        if (A > B) std::swap(A, B);
        const TIndexSpan Span{A, B};
        const std::size_t Budget = Trial % 3 == 0 ? 2048 : 40 + 2 * static_cast<std::size_t>(Trial);
        std::vector<TGraphPoint> WantLine;
        std::vector<TGraphMark> WantMarks;
        Reference(S, Span, Budget, 30, WantLine, WantMarks);
        const auto Line = Points.Select(Span, Budget);
        const auto Marks = Points.SelectMarks(Span, Budget, 30);
        SCOPED_TRACE(testing::Message() << A << ".." << B << " budget " << Budget);
        ExpectSameSelection(Line, WantLine, Marks, WantMarks);
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace harrowmark::app
