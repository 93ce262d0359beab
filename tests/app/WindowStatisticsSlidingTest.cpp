// The sliding window's figures, kept up outcome by outcome, against a plain
// computation over a copy of the window: sort, pick the ranks, sum, take the
// squared distances from the mean, count the slow ones, and run the jitter
// over the replies from 0.

#include "app/core/WindowStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace harrowmark::app {
namespace {

// Random outcomes are fed one at a time to the running statistics and to a plain deque trimmed to
// the same length. After every step the running summary is compared with one computed from scratch
// over the deque, so an error is caught at the outcome that causes it. Times picked by rank must
// match exactly, while figures built from running sums may differ by rounding. Both sides use this
// same threshold for slow replies, without which their slow shares could not agree.
constexpr double SlowMs = 40;

// Lost outcomes count towards Outcomes and the loss share but add no time. An empty window returns
// the summary as constructed, and one with losses only sets the loss share besides the counts.
TWindowSummary BruteForce(const std::deque<TOutcomeSample>& Window)
{
    TWindowSummary S;
    std::vector<double> Times;
    double Jitter = 0, Differences = 0;
    for (const TOutcomeSample& O : Window) {
        if (!O.Received) continue;
        // Times.back() is the previous reply, whatever losses lie between, so this must run before
        // the push below. It starts from 0 at the oldest reply still in the window, so replies
        // that have left may not linger in the running figure.
        if (!Times.empty()) Jitter += (std::abs(O.RoundTripMs - Times.back()) - Jitter) / 16;
        if (!Times.empty()) Differences += std::abs(O.RoundTripMs - Times.back());
        Times.push_back(O.RoundTripMs);
    }
    S.Outcomes = Window.size();
    S.Replies = Times.size();
    if (S.Outcomes > 0) S.LossPercent = 100.0 * static_cast<double>(S.Outcomes - S.Replies) / static_cast<double>(S.Outcomes);
    if (Times.empty()) return S;
    double Sum = 0;
    for (const double T : Times) Sum += T;
    S.Average = Sum / static_cast<double>(Times.size());
    S.Jitter = Jitter;
    std::size_t Slow = 0;
    // Strictly above the threshold: a reply of exactly 40 ms is not slow.
    for (const double T : Times) Slow += T > SlowMs;
    S.SlowPercent = 100.0 * static_cast<double>(Slow) / static_cast<double>(Times.size());
    // Both figures need two replies; with fewer they stay unset, which differs from a spread of 0.
    // N replies have N - 1 neighbouring pairs, hence the divisor of the mean difference.
    if (Times.size() > 1) {
        // Two passes: the squared distances from the mean.
        double Squares = 0;
        for (const double T : Times) Squares += (T - S.Average) * (T - S.Average);
        S.StandardDeviation = std::sqrt(Squares / static_cast<double>(Times.size() - 1));
        S.MeanDifference = Differences / static_cast<double>(Times.size() - 1);
    }
    // Sorting destroys the order of arrival, so it has to wait until the jitter and the
    // differences have been taken.
    std::sort(Times.begin(), Times.end());
    const std::size_t N = Times.size();
    S.Minimum = Times.front();
    S.Maximum = Times.back();
    // Nearest rank: the smallest time that at least 95 % of the replies reach.
    std::size_t Rank = 1;
    while (100 * Rank < 95 * N) ++Rank;
    // Rank counts from 1, the index from 0. For 33 replies the loop stops at 32, as 3200 is the
    // first multiple of 100 to reach 3135; for 99 % it stops at 33. Whole numbers keep exact cases
    // such as 20 replies, rank 19, free of rounding.
    S.Percentile95 = Times[Rank - 1];
    Rank = 1;
    while (100 * Rank < 99 * N) ++Rank;
    S.Percentile99 = Times[Rank - 1];
    S.Median = N % 2 ? Times[N / 2] : (Times[N / 2 - 1] + Times[N / 2]) / 2;
    return S;
}

void ExpectSame(const TWindowSummary& Got, const TWindowSummary& Want)
{
    EXPECT_EQ(Got.Outcomes, Want.Outcomes);
    EXPECT_EQ(Got.Replies, Want.Replies);
    EXPECT_DOUBLE_EQ(Got.LossPercent, Want.LossPercent);
    // The ranks are measured times, taken as they are.
    EXPECT_EQ(Got.Minimum, Want.Minimum);
    EXPECT_EQ(Got.Maximum, Want.Maximum);
    EXPECT_EQ(Got.Median, Want.Median);
    EXPECT_EQ(Got.Percentile95, Want.Percentile95);
    EXPECT_EQ(Got.Percentile99, Want.Percentile99);
    EXPECT_DOUBLE_EQ(Got.SlowPercent, Want.SlowPercent);
    // Comes before the values are read, because a mismatch must leave this function before an
    // empty optional is dereferenced.
    ASSERT_EQ(Got.StandardDeviation.has_value(), Want.StandardDeviation.has_value());
    ASSERT_EQ(Got.MeanDifference.has_value(), Want.MeanDifference.has_value());
    if (Want.StandardDeviation) {
        // The tolerance grows with the average and not with the deviation: at an average of 20 ms
        // it is 2e-8, even if all times are equal and the deviation is 0.
        EXPECT_NEAR(*Got.StandardDeviation, *Want.StandardDeviation, 1e-9 * std::max(1.0, Want.Average));
        EXPECT_NEAR(*Got.MeanDifference, *Want.MeanDifference, 1e-9 * std::max(1.0, *Want.MeanDifference));
    }
    // Sum and jitter run along: equal up to rounding.
    EXPECT_NEAR(Got.Average, Want.Average, 1e-9 * std::max(1.0, std::abs(Want.Average)));
    EXPECT_NEAR(Got.Jitter, Want.Jitter, 1e-9 * std::max(1.0, Want.Jitter));
}

struct TSlideCase {
    const char* Name;
    std::size_t Window;
    std::size_t Outcomes;
    double LossShare;
    int DistinctTimes;  // 0: any time; otherwise times drawn from so many values
};

TEST(WindowStatistics, SlidingFiguresMatchAComputationOverTheWholeWindow)
{
    const std::vector<TSlideCase> Cases = {
        {"window of one", 1, 50, 0.3, 0},
        {"window of two", 2, 80, 0.3, 0},
        {"small window, many losses", 7, 400, 0.6, 0},
        {"all times equal", 20, 200, 0.2, 1},
        {"few distinct times: ties at every rank", 33, 600, 0.1, 3},
        {"all lost", 10, 40, 1.0, 0},
        {"window never full", 5000, 300, 0.1, 0},
        {"window slides a long way", 100, 5000, 0.05, 0},
    };
    // The fixed seed makes a failure repeatable. The cases draw from one generator in turn, so
    // adding or changing a case alters the outcomes of those after it.
    std::mt19937_64 Random(32);
    for (const TSlideCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::bernoulli_distribution Lost(C.LossShare);
        std::lognormal_distribution<double> Time(3, 1);
        // The upper bound is raised to 1 because the distribution requires it not to be below the
        // lower one; with 0 distinct times it is built but never drawn from.
        std::uniform_int_distribution<int> Pick(1, std::max(C.DistinctTimes, 1));
        TWindowStatistics Statistics(C.Window, SlowMs);
        std::deque<TOutcomeSample> Window;
        ExpectSame(Statistics.Summary(), BruteForce(Window));
        for (std::size_t I = 0; I < C.Outcomes; ++I) {
            TOutcomeSample Sample{!Lost(Random), 0};
            // Three distinct values give 10, 20 and 30 ms, none of them slow, while the free times
            // have a median near 20 ms and fall on both sides of the threshold.
            if (Sample.Received) Sample.RoundTripMs = C.DistinctTimes ? 10.0 * Pick(Random) : Time(Random);
            Statistics.Add(Sample);
            Window.push_back(Sample);
            if (Window.size() > C.Window) Window.pop_front();
            ExpectSame(Statistics.Summary(), BruteForce(Window));
            // An assertion inside ExpectSame leaves only that function, so the test stops here
            // itself and does not report the same fault at every later step.
            if (HasFailure()) return;
        }
    }
}

TEST(WindowStatistics, ClearEmptiesTheWindowAndStartsItAfresh)
{
    TWindowStatistics Statistics(3, SlowMs);
    // Four replies into a window of three, so one has already dropped out before the window is
    // cleared.
    for (const double T : {5.0, 9.0, 1.0, 7.0}) Statistics.Add({true, T});
    Statistics.Clear();
    ExpectSame(Statistics.Summary(), BruteForce({}));
    Statistics.Add({true, 4.0});
    Statistics.Add({true, 6.0});
    // Leftovers would show: from the two new replies alone the average is 5 and the jitter 2 / 16
    // = 0.125.
    ExpectSame(Statistics.Summary(), BruteForce({{true, 4.0}, {true, 6.0}}));
    EXPECT_EQ(Statistics.Window(), 3u);
}

}  // namespace
}  // namespace harrowmark::app
