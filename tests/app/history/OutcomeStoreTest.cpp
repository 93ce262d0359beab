// The compact store of outcomes, its multi-resolution summary and the exact
// range figures, each against a plain computation over the same outcomes.

#include "app/core/WindowStatistics.h"
#include "app/history/OutcomeStore.h"
#include "app/history/OutcomeSummary.h"
#include "app/history/RangeStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace harrowmark::app {
namespace {

// Outcomes with losses, irregular steps, a stamp that goes back, gaps of a
// day and round trips from 0 ms to beyond what a varint byte holds.
std::vector<TStoredOutcome> Generated(std::size_t Count, unsigned Seed)
{
    // A fixed seed and plain remainders give the same outcomes on every run, so a failure can be
    // repeated.
    std::mt19937 Random(Seed);
    std::vector<TStoredOutcome> All;
    double Stamp = 63'900'000'000'000.0;
    for (std::size_t I = 0; I < Count; ++I) {
        const unsigned Pick = Random() % 1000;
        // One outcome in about a thousand comes a day after the one before and one in a thousand
        // 700 ms before it; the others follow after 1000 to 1008 ms.
        Stamp += Pick == 0 ? 86'400'000.0 : (Pick == 1 ? -700.0 : 1000.0 + Random() % 9);
        // The draw stands first so that it is made for each outcome; behind the block test it
        // would be skipped at times and shift all later draws. The second half loses whole runs of
        // 5000: outcomes 15000 to 19999, then 50000 to 54999.
        const bool Lost = Random() % 23 == 0 || (I / 5000) % 7 == 3;
        double Ms = 15 + Random() % 30;
        // Picks 0 to 2 give 0 ms, 3 to 5 give 70000 to 70004 ms, and 6 to 19 give 200 to 4199 ms.
        // The rest keep their 15 to 44 ms.
        if (Pick < 20) Ms = Pick < 3 ? 0 : (Pick < 6 ? 70'000 + Random() % 5 : 200 + Random() % 4000);
        All.push_back({Stamp, {!Lost, Lost ? 0.0 : Ms}});
    }
    return All;
}

TOutcomeStore StoreOf(const std::vector<TStoredOutcome>& All)
{
    TOutcomeStore Store;
    for (const TStoredOutcome& O : All) Store.Append(O.Stamp, O.Outcome);
    return Store;
}

TEST(OutcomeStore, GivesBackEveryOutcomeExactlyAndFindsStamps)
{
    // Three full blocks and five outcomes more, so the last block is only partly filled.
    const auto All = Generated(3 * TOutcomeStore::BlockOutcomes + 5, 1);
    const TOutcomeStore Store = StoreOf(All);
    ASSERT_EQ(Store.Count(), All.size());
    std::size_t I = 0;
    Store.ForEach(0, Store.Count(), [&](const TStoredOutcome& O) {
        EXPECT_EQ(O.Stamp, All[I].Stamp) << I;
        EXPECT_EQ(O.Outcome.Received, All[I].Outcome.Received) << I;
        EXPECT_EQ(O.Outcome.RoundTripMs, All[I].Outcome.RoundTripMs) << I;
        ++I;
    });
    EXPECT_EQ(I, All.size());
    for (const std::size_t At : {0ul, 255ul, 256ul, 700ul, All.size() - 1}) {
        EXPECT_EQ(Store.Outcome(At).Stamp, All[At].Stamp) << At;
    }
    // Stamps that only rise, so a plain lower bound is the reference.
    TOutcomeStore Rising;
    std::vector<double> Stamps;
    for (std::size_t K = 0; K < 2000; ++K) {
        // Steps vary by a few milliseconds but stay positive, the shortest being 1000 - 14 = 986
        // ms. From outcome 901 on, an extra hour leaves a gap in the stamps.
        Stamps.push_back(1e12 + static_cast<double>(K * 1000 + (K % 3) * 7 + (K > 900 ? 3'600'000 : 0)));
        Rising.Append(Stamps.back(), {true, 20});
    }
    // Stamps before the first, on a stamp, between two, inside the hour's gap and past the last.
    // Stamps[901] - 10 falls in the gap and must give 901; one past the last must give 2000, the
    // count.
    for (const double Probe : {0.0, Stamps[0], Stamps[0] + 1, Stamps[255], Stamps[256] - 1, Stamps[901] - 10,
                               Stamps.back(), Stamps.back() + 1}) {
        const auto Expected = static_cast<std::size_t>(std::lower_bound(Stamps.begin(), Stamps.end(), Probe) - Stamps.begin());
        EXPECT_EQ(Rising.LowerBound(Probe), Expected) << std::fixed << Probe;
    }
    EXPECT_EQ(TOutcomeStore().LowerBound(5), 0u);
}

TEST(OutcomeStore, KeepsAProbeASecondInAboutTwoBytes)
{
    TOutcomeStore Store;
    TOutcomeSummary Summary;
    constexpr std::size_t Count = 400'000;
    for (std::size_t I = 0; I < Count; ++I) {
        const TOutcomeSample Outcome{I % 50 != 49, 20.0 + static_cast<double>(I % 10)};
        // The small addition makes the steps 1001, 1001 and 998 ms in turn, so the store cannot
        // gain from a perfectly even pace.
        Store.Append(1e12 + static_cast<double>(I) * 1000 + static_cast<double>(I % 3), Outcome);
        Summary.Append(Outcome);
    }
    const double PerOutcome = static_cast<double>(Store.MemoryBytes() + Summary.MemoryBytes()) / Count;
    // For 400000 outcomes the limit is 1040000 bytes, store and summary together.
    EXPECT_LT(PerOutcome, 2.6) << "bytes an outcome, the summary included";
}

TEST(OutcomeSummary, ColumnsMatchAComputationOverTheirOutcomes)
{
    // Past 16 * 16 leaves, so every level of the summary is used.
    const auto All = Generated(300'000, 2);
    const TOutcomeStore Store = StoreOf(All);
    TOutcomeSummary Summary;
    for (const TStoredOutcome& O : All) Summary.Append(O.Outcome);
    std::mt19937 Random(3);
    // Fixed ranges for the edges: empty, a single outcome, everything, ends just past or just
    // short of a multiple of 1024, and a stretch reaching the last outcome.
    std::vector<std::pair<std::size_t, std::size_t>> Ranges = {{0, 0}, {0, 1}, {0, All.size()}, {511, 100'513}, {8192, 8192 + 512 * 16 * 3}, {All.size() - 3000, All.size()}, {0, 16 * 16 * 1024 + 1}, {1024 * 16, 1024 * 16 * 17 - 1}};
    for (int K = 0; K < 40; ++K) {
        const std::size_t First = Random() % All.size();
        // Odd rounds take fewer than 3000 outcomes, even ones up to 59999, so short and long
        // columns are both drawn. The end is cut at the last outcome.
        const std::size_t Length = K % 2 ? Random() % 3000 : Random() % 60'000;
        Ranges.push_back({First, std::min(All.size(), First + Length)});
    }
    for (const auto& [First, Last] : Ranges) {
        std::vector<double> Times;
        for (std::size_t I = First; I < Last; ++I) {
            if (All[I].Outcome.Received) Times.push_back(All[I].Outcome.RoundTripMs);
        }
        std::sort(Times.begin(), Times.end());
        const TColumnSummary C = Summary.Summarize(Store, First, Last);
        SCOPED_TRACE(::testing::Message() << First << " to " << Last);
        EXPECT_EQ(C.Outcomes, Last - First);
        EXPECT_EQ(C.Replies(), Times.size());
        // With no replies there is no first or last time to compare with, so only the counts are
        // checked.
        if (Times.empty()) continue;
        EXPECT_EQ(C.Minimum, Times.front());
        EXPECT_EQ(C.Maximum, Times.back());
        // Nearest rank, counted from 1: of 10 times, P = 5 gives 0.5, rounded up to rank 1 and
        // index 0, and P = 95 gives 9.5, so rank 10 and index 9. The bounds keep the index inside
        // the list.
        const auto Rank = [&](double P) {
            return Times[std::min(Times.size() - 1, static_cast<std::size_t>(std::max(1.0, std::ceil(P / 100 * Times.size()))) - 1)];
        };
        // An even count averages the two middle times, which Rank would not do: 20 and 30 give 25,
        // where Rank(50) gives 20.
        const double Median = Times.size() % 2 ? Times[Times.size() / 2] : (Times[Times.size() / 2] + Times[Times.size() / 2 - 1]) / 2;
        // Exact up to ExactOutcomes; from the histogram within a bin beyond.
        const double Slack = Last - First <= TOutcomeSummary::ExactOutcomes ? 0.0 : 0.2;
        // The slack is a share of the expected value, up to a fifth of it for long ranges. For
        // short ones it is 0, which demands equality.
        EXPECT_NEAR(C.Low, Rank(5), Slack * Rank(5));
        EXPECT_NEAR(C.Median, Median, Slack * Median);
        EXPECT_NEAR(C.High, Rank(95), Slack * Rank(95));
    }
}

TEST(RangeStatistics, FiguresMatchAnIndependentComputation)
{
    const auto All = Generated(60'000, 4);
    const TOutcomeStore Store = StoreOf(All);
    // The third range is one of the runs Generated loses whole, so it has outcomes but no replies;
    // the last has no outcomes at all.
    for (const auto& [First, Last] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, All.size()}, {1000, 1001}, {15'000, 20'000} /* all lost */, {300, 2301}, {7, 7}}) {
        SCOPED_TRACE(::testing::Message() << First << " to " << Last);
        std::vector<TOutcomeSample> Samples;
        std::vector<double> Times;
        for (std::size_t I = First; I < Last; ++I) {
            Samples.push_back(All[I].Outcome);
            if (All[I].Outcome.Received) Times.push_back(All[I].Outcome.RoundTripMs);
        }
        std::sort(Times.begin(), Times.end());
        // The window's figures over the same samples are the reference for most of the range's;
        // the 99th percentile is worked out here from the sorted times.
        const TWindowSummary Window = TWindowStatistics::Summarize(Samples);
        const TRangeSummary Range = SummarizeRange(Store, First, Last);
        EXPECT_EQ(Range.Sent, Last - First);
        EXPECT_EQ(Range.Sent - Range.Lost, Times.size());
        EXPECT_DOUBLE_EQ(Range.LossPercent, Window.LossPercent);
        EXPECT_DOUBLE_EQ(Range.Minimum, Window.Minimum);
        EXPECT_DOUBLE_EQ(Range.Maximum, Window.Maximum);
        // The tolerance grows with the average, leaving room for rounding when the sums are added
        // up differently.
        EXPECT_NEAR(Range.Average, Window.Average, 1e-9 * Window.Average);
        EXPECT_DOUBLE_EQ(Range.Median, Window.Median);
        EXPECT_DOUBLE_EQ(Range.Percentile95, Window.Percentile95);
        EXPECT_NEAR(Range.Jitter, Window.Jitter, 1e-6);
        const double P99 = Times.empty() ? 0 : Times[static_cast<std::size_t>(std::ceil(0.99 * Times.size())) - 1];
        EXPECT_EQ(Range.Percentile99, P99);
    }
    // The comparison stops after "lost ", so it holds whether outcome 1000 was a reply or a loss.
    EXPECT_EQ(RangeSummaryText(SummarizeRange(Store, 1000, 1001)).substr(0, 13), "sent 1, lost ");
}

}  // namespace
}  // namespace harrowmark::app
