// The running statistics, as tables of outcome
// sequences and expected figures.

#include "app/core/WindowStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace harrowmark::app {
namespace {

// Short lists of times, with a marker for losses, are turned into outcome samples and summarised,
// and the figures are compared with values worked out by hand or elsewhere. Most tests summarise a
// whole list in one call; the sliding test adds outcomes one by one to a window of four and reads
// the summary after each. The last test carries summaries on into their text line. Where a figure
// needs replies that are not there, the tests check whether it is present before reading it.
constexpr double Lost = -1;  // an outcome without a reply, in the tables below

// A loss becomes an unreceived sample with a time of 4000, far above the other times in the
// tables, so a figure that wrongly took it in would be visibly off. {10, Lost} gives a reply of 10
// and a loss carrying 4000.
std::vector<TOutcomeSample> Samples(const std::vector<double>& Times)
{
    std::vector<TOutcomeSample> Out;
    for (const double T : Times) Out.push_back({T != Lost, T == Lost ? 4000.0 : T});
    return Out;
}

struct TSummaryCase {
    const char* Name;
    std::vector<double> Times;
    double Average, Minimum, Maximum, Median, P95, Loss;
};

TEST(WindowStatistics, FiguresOverAWholeSeries)
{
    // In the row with losses the ranks run over the two replies only: 95 % of 2 is 1.9, so rank 2
    // and 30 ms. The loss share counts all four outcomes, and an empty series has a loss of 0, not
    // 100.
    const std::vector<TSummaryCase> Cases = {
        {"one reply", {7.5}, 7.5, 7.5, 7.5, 7.5, 7.5, 0},
        {"odd count", {3, 1, 2}, 2, 1, 3, 2, 3, 0},
        {"even count: mean of the middle two", {4, 1, 3, 2}, 2.5, 1, 4, 2.5, 4, 0},
        // Nearest rank: p95 of 1..20 is the 19th value, of 1..100 the 95th.
        {"1 to 20", {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 10.5, 1, 20, 10.5, 19, 0},
        {"losses leave the times alone", {10, Lost, 30, Lost}, 20, 10, 30, 20, 30, 50},
        {"all lost: no times", {Lost, Lost}, 0, 0, 0, 0, 0, 100},
        {"nothing yet", {}, 0, 0, 0, 0, 0, 0},
    };
    for (const TSummaryCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TWindowSummary S = TWindowStatistics::Summarize(Samples(C.Times));
        EXPECT_DOUBLE_EQ(S.Average, C.Average);
        EXPECT_DOUBLE_EQ(S.Minimum, C.Minimum);
        EXPECT_DOUBLE_EQ(S.Maximum, C.Maximum);
        EXPECT_DOUBLE_EQ(S.Median, C.Median);
        EXPECT_DOUBLE_EQ(S.Percentile95, C.P95);
        EXPECT_DOUBLE_EQ(S.LossPercent, C.Loss);
    }
}

// Expected figures computed apart from the program (a statistics package's
// sample standard deviation, means of |D| by hand, the E-model by hand with
// d = mean / 2 + 2 J), slow above 100 ms.
TEST(WindowStatistics, SpreadSlowShareAndMosOverTablesOfSequences)
{
    const struct {
        const char* Name;
        std::vector<double> Times;
        // An empty value here means that the row does not check the number. Whether the summary
        // holds one is checked separately from the count of replies.
        std::optional<double> Deviation, MeanDifference;
        double P99, Slow;
        std::optional<double> Mos;
    } Cases[] = {
        {"one reply: no spread yet", {7.5}, {}, {}, 7.5, 0, 4.4075369213830005},
        {"two replies", {10, 14}, 2.8284271247461903, 4, 14, 0, 4.406245790715713},
        {"all equal", {0.1, 0.1, 0.1, 0.1}, 0, 0, 0.1, 0, 4.409262594442444},
        {"losses are passed over", {10, Lost, 30, Lost, 20, 25}, 8.539125638299666, 11.666666666666666, 30, 0, 1.9986825954346186},
        {"slow replies, the threshold itself not slow", {120, 80, Lost, 95, 130, 101, Lost, 99.5, 100, 100}, {}, {}, 130, 37.5, {}},
        {"all lost: nothing measured", {Lost, Lost, Lost}, {}, {}, 0, 0, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TWindowSummary S = TWindowStatistics::Summarize(Samples(C.Times));
        EXPECT_EQ(S.StandardDeviation.has_value(), S.Replies >= 2);
        if (C.Deviation) {
            EXPECT_NEAR(*S.StandardDeviation, *C.Deviation, 1e-12);
        }
        // For 10, 30, 20, 25 the steps between replies are 20, 10 and 5, and 35 / 3 gives 11.67;
        // the losses in between add no step.
        if (C.MeanDifference) {
            EXPECT_NEAR(*S.MeanDifference, *C.MeanDifference, 1e-12);
        }
        EXPECT_EQ(S.MeanDifference.has_value(), S.Replies >= 2);
        EXPECT_DOUBLE_EQ(S.Percentile99, C.P99);
        // In the slow row 120, 130 and 101 of eight replies exceed 100, which makes 37.5 %. The
        // two replies of exactly 100 do not count, nor do the losses.
        EXPECT_DOUBLE_EQ(S.SlowPercent, C.Slow);
        // No threshold is passed to Summarize, so 100 ms is what it uses by itself.
        EXPECT_EQ(S.SlowThresholdMs, 100);
        EXPECT_EQ(S.Mos.has_value(), S.Replies > 0);
        // For 10 and 14 the mean is 12 and J is 0.25, so d = 6 + 0.5 = 6.5. In the row with two
        // losses among six outcomes d is still only about 14.6, yet the score drops to about 2.0,
        // so that row shows the weight of loss.
        if (C.Mos) {
            EXPECT_NEAR(*S.Mos, *C.Mos, 1e-12);
        }
    }
}

TEST(WindowStatistics, PercentileOfAHundredIsTheNinetyFifthTime)
{
    std::vector<double> Times;
    // The times go in from 50 down to 0.5, so taking the 95th as it arrived would give 3 and not
    // 47.5.
    for (int I = 100; I >= 1; --I) Times.push_back(I * 0.5);
    EXPECT_DOUBLE_EQ(TWindowStatistics::Summarize(Samples(Times)).Percentile95, 47.5);
}

// Jitter worked by hand: times 10, 12, 11, 15 (a loss between 12 and 11 is
// passed over): D = 2, 1, 4; J = 2/16 = 0.125, then 0.125 + (1 - 0.125)/16 =
// 0.1796875, then 0.1796875 + (4 - 0.1796875)/16 = 0.418457031...
TEST(WindowStatistics, JitterFollowsTheSmoothedMeanDeviationOfConsecutiveReplies)
{
    // The last row holds the hand-worked times in reverse. Its differences are 4, 1, 2 and the
    // result is about 0.403 instead of 0.418, so the order of the replies matters and not just
    // their values.
    const struct {
        std::vector<double> Times;
        double Jitter;
    } Cases[] = {
        {{10}, 0},
        {{10, 10, 10}, 0},
        {{10, 12}, 0.125},
        {{10, 12, Lost, 11}, 0.1796875},
        {{10, 12, Lost, 11, 15}, 0.1796875 + (4 - 0.1796875) / 16},
        {{15, 11, 12, 10}, 0.25 + (1 - 0.25) / 16 + (2 - (0.25 + (1 - 0.25) / 16)) / 16},
    };
    for (const auto& C : Cases) {
        EXPECT_DOUBLE_EQ(TWindowStatistics::Summarize(Samples(C.Times)).Jitter, C.Jitter);
    }
}

TEST(WindowStatistics, TheWindowSlidesOverTheLatestOutcomes)
{
    TWindowStatistics Window(4);
    const struct {
        double Time;
        double Loss, Minimum, Maximum;
        std::size_t Outcomes;
    } Steps[] = {
        {Lost, 100, 0, 0, 1}, {10, 50, 10, 10, 2}, {Lost, 200.0 / 3, 10, 10, 3}, {20, 50, 10, 20, 4}, {30, 25, 10, 30, 4},  // the first loss left
        {40, 25, 20, 40, 4},                                                                                                // the 10 left
        {50, 0, 20, 50, 4},                                                                                                 // the second loss left
    };
    for (const auto& Step : Steps) {
        // Samples is used for a single time so that the loss marker is translated in the same way
        // as in the other tables.
        Window.Add(Samples({Step.Time}).front());
        const TWindowSummary S = Window.Summary();
        SCOPED_TRACE(Step.Time);
        // The count climbs to 4 and stays there, since from the fifth step on each new outcome
        // pushes out the oldest.
        EXPECT_EQ(S.Outcomes, Step.Outcomes);
        EXPECT_DOUBLE_EQ(S.LossPercent, Step.Loss);
        // The minimum has to rise again from 10 to 20 once the 10 has left, which a smallest value
        // merely carried along would not do.
        EXPECT_DOUBLE_EQ(S.Minimum, Step.Minimum);
        EXPECT_DOUBLE_EQ(S.Maximum, Step.Maximum);
    }
}

TEST(WindowStatistics, SummaryLineShowsMicrosecondsAndTwoDecimalLoss)
{
    // The two replies differ by 20.082, and a sixteenth of that is the jitter of 1.255. Average
    // and median agree because the median of two is their mean, 10.0828.
    const TWindowSummary S = TWindowStatistics::Summarize(Samples({0.0418, Lost, 20.1238}));
    EXPECT_EQ(WindowSummaryText(S), "last 3: avg 10.083 min 0.042 max 20.124 med 10.083 p95 20.124 jitter 1.255 ms, "
                                    "loss 33.33%");
    // Without a reply nothing was measured, and no figure may read as 0 ms.
    EXPECT_EQ(WindowSummaryText(TWindowStatistics::Summarize(Samples({Lost, Lost}))),
              "last 2: no reply, nothing measured, loss 100.00%");
    // An empty series has its own text, distinct from the one for outcomes that were all lost.
    EXPECT_EQ(WindowSummaryText(TWindowStatistics::Summarize({})), "no outcomes");
}

}  // namespace
}  // namespace harrowmark::app
