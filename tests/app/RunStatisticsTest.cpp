// The whole run's statistics against an exact computation over every
// recorded round trip (sorted copy, two-pass deviation), and the MOS estimate
// against values worked out apart from the program.

#include "app/core/RunStatistics.h"
#include "app/core/VoiceQuality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace harrowmark::app {
namespace {

// Reference results for one run. An empty Sorted means that no reply came, and ExpectRun relies on
// that.
struct TExact {
    std::vector<double> Sorted;
    double Mean = 0, Deviation = 0, MeanDifference = 0, Jitter = 0, Slow = 0, Loss = 0;
};

// Computes everything straight from the stored times. For replies of 10 and 14 ms the mean is 12,
// the mean difference 4 and the jitter 4 / 16 = 0.25.
TExact Exact(const std::vector<TOutcomeSample>& Run, double SlowMs)
{
    TExact E;
    std::vector<double> Times;
    for (const TOutcomeSample& O : Run) {
        // A lost outcome leaves the previous time in place, so the next difference is taken across
        // the gap, between the replies on either side of it.
        if (!O.Received) continue;
        if (!Times.empty()) {
            E.MeanDifference += std::abs(O.RoundTripMs - Times.back());
            E.Jitter += (std::abs(O.RoundTripMs - Times.back()) - E.Jitter) / 16;
        }
        Times.push_back(O.RoundTripMs);
    }
    // Three replies in four outcomes give 25. An empty run is set to 0 to avoid dividing zero by
    // zero.
    E.Loss = Run.empty() ? 0 : 100.0 * static_cast<double>(Run.size() - Times.size()) / static_cast<double>(Run.size());
    if (Times.empty()) return E;
    const double N = static_cast<double>(Times.size());
    for (const double T : Times) E.Mean += T / N;
    // The limit itself is not slow: only times strictly above SlowMs count.
    for (const double T : Times) E.Slow += T > SlowMs ? 100 / N : 0;
    if (Times.size() > 1) {
        for (const double T : Times) E.Deviation += (T - E.Mean) * (T - E.Mean);
        // Dividing by N - 1 gives the sample deviation. For 10 and 14 the squares add up to 8, so
        // it is the root of 8, about 2.828; a single reply never gets here.
        E.Deviation = std::sqrt(E.Deviation / (N - 1));
        E.MeanDifference /= N - 1;
    }
    // Sorting comes last because the differences and the jitter above depend on the order of
    // arrival.
    std::sort(Times.begin(), Times.end());
    E.Sorted = Times;
    return E;
}

// The value of nearest rank P among the sorted times.
double Rank(const std::vector<double>& Sorted, double Percent)
{
    // With three times, the 95th percentile has rank ceil(2.85) = 3, the largest. The lower bound
    // of 1 keeps a percentage of 0 from indexing before the start; the list must not be empty.
    const auto R = static_cast<std::size_t>(std::ceil(Percent / 100 * static_cast<double>(Sorted.size())));
    return Sorted[std::max<std::size_t>(R, 1) - 1];
}

double Median(const std::vector<double>& Sorted)
{
    const std::size_t N = Sorted.size();
    // An even count takes the mean of the two middle values, so 10 and 14 give 12. An empty list
    // would index out of range, and ExpectRun returns before that can happen.
    return N % 2 ? Sorted[N / 2] : (Sorted[N / 2 - 1] + Sorted[N / 2]) / 2;
}

// Within the stated 0.1 % (1 µs below 1 µs), and inside the measured range.
void ExpectEstimate(double Got, double Want, const std::vector<double>& Sorted, const char* What)
{
    // Times are in ms: at 40 the tolerance is 0.04, and anything below 1 ms gets the fixed 0.001.
    // For times shorter than that 0.001, the range checks below are the tighter test.
    EXPECT_NEAR(Got, Want, std::max(0.001 * Want, 0.001) + 1e-12) << What;
    EXPECT_GE(Got, Sorted.front()) << What;
    EXPECT_LE(Got, Sorted.back()) << What;
}

void ExpectRun(const std::vector<TOutcomeSample>& Run, double SlowMs)
{
    TRunStatistics Statistics(SlowMs);
    for (const TOutcomeSample& O : Run) Statistics.Add(O);
    const TStatisticsSummary S = Statistics.Summary();
    const TExact E = Exact(Run, SlowMs);
    EXPECT_EQ(S.Outcomes, Run.size());
    EXPECT_EQ(S.Replies, E.Sorted.size());
    EXPECT_NEAR(S.LossPercent, E.Loss, 1e-9);
    // The ranks are expected to be marked as estimates for every run, even one with a single
    // reply.
    EXPECT_FALSE(S.ExactRanks);
    EXPECT_EQ(S.Mos.has_value(), !E.Sorted.empty());
    // Without replies there is no smallest or largest time to compare, and front() on an empty
    // vector is undefined.
    if (E.Sorted.empty()) return;
    // Makes the tolerance relative for means above 1 ms and absolute below: a mean of 3000 allows
    // 3e-6.
    const double Scale = std::max(1.0, E.Mean);
    EXPECT_EQ(S.Minimum, E.Sorted.front());
    EXPECT_EQ(S.Maximum, E.Sorted.back());
    EXPECT_NEAR(S.Average, E.Mean, 1e-9 * Scale);
    EXPECT_NEAR(S.Jitter, E.Jitter, 1e-9 * Scale);
    EXPECT_NEAR(S.SlowPercent, E.Slow, 1e-9);
    // These are assertions because the optionals are dereferenced below. One reply must give
    // neither value.
    ASSERT_EQ(S.StandardDeviation.has_value(), E.Sorted.size() > 1);
    ASSERT_EQ(S.MeanDifference.has_value(), E.Sorted.size() > 1);
    if (E.Sorted.size() > 1) {
        EXPECT_NEAR(*S.StandardDeviation, E.Deviation, 1e-9 * Scale);
        EXPECT_NEAR(*S.MeanDifference, E.MeanDifference, 1e-9 * Scale);
    }
    ExpectEstimate(S.Median, Median(E.Sorted), E.Sorted, "median");
    ExpectEstimate(S.Percentile95, Rank(E.Sorted, 95), E.Sorted, "p95");
    ExpectEstimate(S.Percentile99, Rank(E.Sorted, 99), E.Sorted, "p99");
    // The formula is fed the exact mean, jitter and loss, so this checks what the statistics pass
    // to it. The formula itself is tested in VoiceQuality.
    EXPECT_NEAR(*S.Mos, EstimatedMos(E.Mean, E.Jitter, E.Loss), 1e-9);
}

TEST(RunStatistics, EdgeCasesAreExact)
{
    // A Median or P99 of 0 means that the value is not checked again here, as for two replies.
    // Deviation is optional because 0 is a real expectation for equal times.
    const struct {
        const char* Name;
        std::vector<TOutcomeSample> Run;
        double Median, P99;
        std::optional<double> Deviation;
    } Cases[] = {
        {"one reply", {{true, 23.456}}, 23.456, 23.456, {}},
        {"all equal", {{true, 0.0413}, {true, 0.0413}, {false, 0}, {true, 0.0413}}, 0.0413, 0.0413, 0},
        {"two replies", {{true, 10}, {true, 14}}, {}, {}, 2.8284271247461903},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExpectRun(C.Run, 100);
        TRunStatistics Statistics;
        for (const TOutcomeSample& O : C.Run) Statistics.Add(O);
        const TStatisticsSummary S = Statistics.Summary();
        if (C.Median) {
            EXPECT_EQ(S.Median, C.Median) << "clamped to the only time measured";
        }
        if (C.P99) {
            EXPECT_EQ(S.Percentile99, C.P99);
        }
        if (C.Deviation) {
            EXPECT_NEAR(*S.StandardDeviation, *C.Deviation, 1e-12);
        }
    }
    TRunStatistics Nothing;
    EXPECT_EQ(Nothing.Summary().Outcomes, 0u);
    // All outcomes lost must give a loss of 100, and no outcomes at all a loss of 0; neither has
    // an estimate of voice quality.
    ExpectRun({{false, 0}, {false, 0}}, 100);
    ExpectRun({}, 100);
}

TEST(RunStatistics, LongRunsMatchAnExactComputationWithinTheStatedError)
{
    const struct {
        const char* Name;
        std::size_t Outcomes;
        double LossShare;
        // Mu is the logarithm of the median, so std::log(40) spreads the times around 40 ms.
        double Mu, Sigma;  // log-normal round trips in ms
    } Cases[] = {
        {"loopback, microseconds", 3000, 0.01, std::log(0.03), 0.4},
        {"wide spread with losses", 20000, 0.2, std::log(40), 1.2},
        {"slow link near the top", 2000, 0.05, std::log(3000), 0.8},
    };
    // The fixed seed repeats the same runs with a given standard library, so a failure can be
    // reproduced.
    std::mt19937_64 Random(34);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::bernoulli_distribution Lost(C.LossShare);
        std::lognormal_distribution<double> Time(C.Mu, C.Sigma);
        std::vector<TOutcomeSample> Run;
        for (std::size_t I = 0; I < C.Outcomes; ++I) {
            const bool Received = !Lost(Random);
            Run.push_back({Received, Received ? Time(Random) : 0});
        }
        // The median serves as the slow limit, so about half of the replies fall on each side of
        // it.
        ExpectRun(Run, std::exp(C.Mu));
    }
    // Below 1 µs the error is at most 1 µs; up to 1000 s it is 0.1 %.
    ExpectRun({{true, 0.0002}, {true, 0.0004}, {true, 0.0009}, {true, 9e4}, {true, 9.9e5}}, 100);
}

TEST(VoiceQuality, MosOfConditionsWorkedOutByHand)
{
    const struct {
        // The d in the rows is half the round trip plus twice the jitter: 40 / 2 + 2 * 2 = 24 and
        // 300 / 2 + 2 * 20 = 190. At 24 the rating drops by 0.024 per ms, from 93.2 to 92.624.
        double RoundTrip, Jitter, Loss, R, Mos;
    } Cases[] = {
        {0, 0, 0, 93.2, 4.409285824},                         // the best G.711 gets
        {40, 2, 0, 92.62400000000001, 4.397859789893633},     // d = 24: delay alone
        {300, 20, 1, 83.60315325670499, 4.152601422662062},   // d = 190: past the knee at 177.3
        {400, 10, 5, 67.44226910299002, 3.4748698538627596},  // delay and loss
        {0, 0, 100, 17.2607513988809, 1.1768624064914488},    // every packet lost
        {2000, 0, 0, -21.296999999999997, 1},                 // R below 0
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.RoundTrip);
        // Checking the rating apart from the MOS shows which of the two steps went wrong. In the
        // last row the rating is negative while the MOS stays at its floor of 1.
        EXPECT_NEAR(RatingFactor(C.RoundTrip, C.Jitter, C.Loss), C.R, 1e-9);
        EXPECT_NEAR(EstimatedMos(C.RoundTrip, C.Jitter, C.Loss), C.Mos, 1e-12);
    }
    // A rating beyond the top of the scale is held at exactly 4.5.
    EXPECT_EQ(MosOfRating(120), 4.5);
}

}  // namespace
}  // namespace harrowmark::app
