// The live graph's bounded store against a store of every point: the same
// selection while the points are held exactly, the same picture at the scale
// of a whole long run, and a memory bound that a week of points stays under.

#include "app/core/GraphStore.h"
#include "app/SameGraphSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace harrowmark::app {
namespace {

struct TBoth {
    TGraphStore Store;
    TGraphPoints Every;
    void Append(double Y, bool Lost)
    {
        Store.Append(Y, Lost);
        Every.Append(Y, Lost);
    }
};

// Few values (ties everywhere) and about 3 % lost.
void FillRandomly(TBoth& Both, std::size_t Count, unsigned Seed)
{
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<int> Value(0, 40);
    std::bernoulli_distribution Lost(0.03);
    for (std::size_t I = 0; I < Count; ++I) {
        const bool L = Lost(Random);
        Both.Append(L ? 4000 : Value(Random), L);
    }
}

TEST(GraphStore, WhatIsHeldExactlyIsSelectedAsFromEveryPoint)
{
    struct TCase {
        std::size_t Count;
        std::size_t SpanFrom;  // spans lie in [SpanFrom, SpanTo)
        std::size_t SpanTo;
    };
    // All held exactly; past that, spans over the first points or over the
    // last ones only (less the neighbour a span reaches to).
    constexpr std::size_t Capacity = TGraphStore::LevelCapacity;
    const TCase Cases[] = {{1, 0, 101}, {Capacity, 0, Capacity + 100}, {50'000, 0, Capacity - 1}, {50'000, 50'000 - Capacity + 2, 50'100}};
    for (const TCase& Case : Cases) {
        TBoth Both;
        FillRandomly(Both, Case.Count, 32);
        std::mt19937 Random(7);
        std::uniform_int_distribution<std::size_t> Edge(Case.SpanFrom, Case.SpanTo);
        for (int Trial = 0; Trial < 40; ++Trial) {
            std::size_t A = Edge(Random), B = Edge(Random);
            if (A > B) std::swap(A, B);
            const TIndexSpan Span{A, B};
            const std::size_t Budget = Trial % 3 == 0 ? 2048 : 40 + 2 * static_cast<std::size_t>(Trial);
            SCOPED_TRACE(testing::Message() << Case.Count << " points, " << A << ".." << B << " budget " << Budget);
            const auto Line = Both.Store.Select(Span, Budget), WantLine = Both.Every.Select(Span, Budget);
            const auto Marks = Both.Store.SelectMarks(Span, Budget, 30);
            const auto WantMarks = Both.Every.SelectMarks(Span, Budget, 30);
            ExpectSameSelection(Line, WantLine, Marks, WantMarks);
            if (testing::Test::HasFailure()) return;
        }
        EXPECT_EQ(Both.Store.LostAt(Case.Count - 1), Both.Every.LostAt(Case.Count - 1));
    }
}

// Slices of Width points at multiples of Width, read from every point: per
// slice its first lowest and first highest reply in X order, a break where a
// lost outcome lies since the point before; marks: its first lost outcome
// and its first slowest reply above Top.
void AlignedReference(const TGraphPoints& Every, TIndexSpan Span, std::size_t Width, double Top,
                      std::vector<TGraphPoint>& Line, std::vector<TGraphMark>& Marks)
{
    const std::size_t First = std::min(Span.First, Every.Count()), Last = std::min(Span.Last, Every.Count());
    for (std::size_t A0 = First; A0 < Last; A0 = (A0 / Width + 1) * Width) {
        const std::size_t B0 = std::min((A0 / Width + 1) * Width, Last);
        std::size_t Low = B0, High = B0, FirstLost = B0;
        for (std::size_t I = A0; I < B0; ++I) {
            if (Every.LostAt(I)) {
                if (FirstLost == B0) FirstLost = I;
                continue;
            }
            if (Low == B0 || Every.At(I) < Every.At(Low)) Low = I;
            if (High == B0 || Every.At(I) > Every.At(High)) High = I;
        }
        const std::size_t Slowest = High != B0 && Every.At(High) > Top ? High : B0;
        for (const std::size_t I : {std::min(FirstLost, Slowest), std::max(FirstLost, Slowest)}) {
            if (I != B0) Marks.push_back({double(I), I == FirstLost ? TGraphMarkKind::Lost : TGraphMarkKind::Clipped});
        }
        if (Low == B0) continue;
        for (const std::size_t I : {std::min(Low, High), std::max(Low, High)}) {
            if (!Line.empty() && Line.back().X == double(I)) continue;
            bool Break = false;
            for (std::size_t J = Line.empty() ? I : static_cast<std::size_t>(Line.back().X) + 1; J < I; ++J) {
                Break = Break || Every.LostAt(J);
            }
            Line.push_back({double(I), Every.At(I), Break});
        }
    }
}

TEST(GraphStore, SlicesAtMultiplesOfTheirWidthReadAsFromEveryPoint)
{
    struct TCase {
        std::size_t Count;
        std::size_t SpanFrom;
        std::size_t Width;
    };
    const TCase Cases[] = {{3000, 0, 1}, {3000, 0, 7}, {3000, 0, 64}, {3000, 0, 5000}, {50'000, 50'000 - TGraphStore::LevelCapacity + 2, 3}, {50'000, 50'000 - TGraphStore::LevelCapacity + 2, 1000}};
    for (const TCase& Case : Cases) {
        TBoth Both;
        FillRandomly(Both, Case.Count, 35);
        std::mt19937 Random(11);
        std::uniform_int_distribution<std::size_t> Edge(Case.SpanFrom, Case.Count + 100);
        for (int Trial = 0; Trial < 30; ++Trial) {
            std::size_t A = Edge(Random), B = Edge(Random);
            if (A > B) std::swap(A, B);
            SCOPED_TRACE(testing::Message() << Case.Count << " points, " << A << ".." << B << " width " << Case.Width);
            std::vector<TGraphPoint> Line, WantLine;
            std::vector<TGraphMark> Marks, WantMarks;
            Both.Store.SelectInSlices({A, B}, Case.Width, 30, Line, Marks);
            AlignedReference(Both.Every, {A, B}, Case.Width, 30, WantLine, WantMarks);
            ExpectSameSelection(Line, WantLine, Marks, WantMarks);
            if (testing::Test::HasFailure()) return;
        }
    }
}

constexpr std::size_t Week = 7 * 86'400;

double RoundTrip(std::size_t I)
{
    return 20 + static_cast<double>((I * 37) % 90) + (I % 600 == 0 ? 150 : 0);
}

// A week at one point a second with three outages (runs of lost outcomes)
// drawn over the whole week: the same peaks, troughs and breaks as from every
// point, each within the slices next to where every point puts it.
TEST(GraphStore, AWeekDrawnWholeReadsAsEveryPointWould)
{
    TBoth Both;
    const auto InOutage = [](std::size_t I) {
        for (const std::size_t Start : {100'000u, 300'001u, 600'500u}) {
            if (I >= Start && I < Start + 180) return true;
        }
        return false;
    };
    for (std::size_t I = 0; I < Week; ++I) Both.Append(RoundTrip(I), InOutage(I));
    // Two weeks on a plot 865 pixels wide, as the live graph slices them.
    const TIndexSpan Span{0, 2 * Week};
    constexpr std::size_t Width = 2 * Week / 865 + 1;
    constexpr double Slice = Width;
    std::vector<TGraphPoint> Line, WantLine;
    std::vector<TGraphMark> Marks, WantMarks;
    Both.Store.SelectInSlices(Span, Width, 200, Line, Marks);
    AlignedReference(Both.Every, Span, Width, 200, WantLine, WantMarks);
    ASSERT_GT(Line.size(), 2 * (Week / Width) - 8);
    for (const TGraphPoint& P : Line) {
        ASSERT_EQ(P.Y, RoundTrip(static_cast<std::size_t>(P.X))) << "a real point at " << P.X;
        ASSERT_FALSE(InOutage(static_cast<std::size_t>(P.X)));
    }
    const auto Extent = [](const std::vector<TGraphPoint>& Points, double From, double To) {
        double Low = 1e9, High = -1e9;
        for (const TGraphPoint& P : Points) {
            if (P.X >= From && P.X < To) Low = std::min(Low, P.Y), High = std::max(High, P.Y);
        }
        return std::pair{Low, High};
    };
    for (double From = 0; From < double(Week); From += Slice) {
        const auto Want = Extent(WantLine, From, From + Slice);
        const auto Near = Extent(Line, From - Slice, From + 2 * Slice);
        EXPECT_LE(Near.first, Want.first) << From;
        EXPECT_GE(Near.second, Want.second) << From;
    }
    std::vector<double> Breaks, WantBreaks;
    for (const TGraphPoint& P : Line)
        if (P.BreakBefore) Breaks.push_back(P.X);
    for (const TGraphPoint& P : WantLine)
        if (P.BreakBefore) WantBreaks.push_back(P.X);
    ASSERT_EQ(Breaks.size(), 3u);
    ASSERT_EQ(Breaks.size(), WantBreaks.size());
    for (std::size_t I = 0; I < Breaks.size(); ++I) EXPECT_NEAR(Breaks[I], WantBreaks[I], 2 * Slice);
    std::vector<double> Lost;
    for (const TGraphMark& M : Marks) {
        if (M.Kind == TGraphMarkKind::Lost) Lost.push_back(M.X);
    }
    ASSERT_GE(Lost.size(), 3u);
    EXPECT_NEAR(Lost.front(), 100'000, Slice);
    EXPECT_NEAR(Lost.back(), 600'500, 2 * Slice);
}

TEST(GraphStore, AWeekAtOnePointASecondStaysWithinItsMemoryBound)
{
    // Every point kept took about 9.4 bytes each: 5.7 MB for a week.
    constexpr std::size_t Bound = 1'200'000;
    TGraphStore Store;
    for (std::size_t I = 0; I < Week; ++I) Store.Append(RoundTrip(I), I % 997 == 0);
    EXPECT_LE(Store.MemoryBytes(), Bound);
    EXPECT_EQ(Store.Count(), Week);
    EXPECT_TRUE(Store.LostAt(Week - 1 - (Week - 1) % 997));
    EXPECT_FALSE(Store.LostAt(Week - 2));
    EXPECT_THROW((void)Store.LostAt(Week), std::out_of_range);
    // Four times as long costs two more levels, not four times the memory.
    const std::size_t AfterAWeek = Store.MemoryBytes();
    for (std::size_t I = Week; I < 4 * Week; ++I) Store.Append(RoundTrip(I), false);
    EXPECT_LE(Store.MemoryBytes(), AfterAWeek + 2 * TGraphStore::LevelCapacity * 32 + 1024);
    EXPECT_EQ(Store.Count(), 4 * Week);
}

}  // namespace
}  // namespace harrowmark::app
