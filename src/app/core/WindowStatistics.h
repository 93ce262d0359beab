#pragma once
// Running statistics over the last outcomes of a session (StatisticsSummary.h
// says what each figure is). The desktop window, the terminal front-end and
// the history view all take their figures from this one engine, so the same
// outcomes give the same numbers everywhere.
//
// Percentiles: nearest rank (the smallest time at least P percent of the
// replies reach), so every figure is a time that was measured; the median is
// the middle time, or the mean of the two middle ones.
//
// Each outcome costs O(log n) in the window's length n: the times are kept
// ordered for the median and percentiles; the sums of the times, of their
// squares and of the consecutive differences, the slow count and the jitter
// run along (the jitter's oldest term is taken out with the weight it has
// decayed to).
//
// Not thread-safe.

#include "app/core/OrderedTimes.h"
#include "app/core/RunningSum.h"
#include "app/core/StatisticsSummary.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace harrowmark::app {

struct TOutcomeSample {
    bool Received = false;
    double RoundTripMs = 0;
};

// The name the window's figures had before the whole run got the same ones.
using TWindowSummary = TStatisticsSummary;

class TWindowStatistics {
public:
    static constexpr std::size_t DefaultWindow = 100;

    // Window: how many of the latest outcomes count (at least 1). Replies
    // slower than SlowThresholdMs count as slow.
    explicit TWindowStatistics(std::size_t Window = DefaultWindow,
                               double SlowThresholdMs = DefaultSlowThresholdMs);

    void Add(const TOutcomeSample& Sample);
    void Clear();
    std::size_t Window() const { return FWindow; }
    double SlowThresholdMs() const { return FSlowThresholdMs; }
    TWindowSummary Summary() const;

    // A whole series at once, as the history view has it.
    static TWindowSummary Summarize(const std::vector<TOutcomeSample>& Samples,
                                    double SlowThresholdMs = DefaultSlowThresholdMs);

private:
    void DropOldest();
    void AddReply(double Time);

    // Invariants: FSamples holds the window's outcomes, oldest first, at most
    // FWindow; FTimes holds the times of its replies, tagged with running
    // reply numbers, so the oldest reply's tag is FNextTag - FTimes.Size();
    // FDeviations holds |D| of each pair of consecutive replies in the
    // window, oldest first; FSum, FSquares, FDeviationSum, FSlow and FJitter
    // are their figures (all 0 without a reply, FJitter and FDeviationSum 0
    // without a pair).
    std::size_t FWindow;
    double FSlowThresholdMs;
    std::deque<TOutcomeSample> FSamples;
    TOrderedTimes FTimes;
    std::deque<double> FDeviations;
    std::uint64_t FNextTag = 0;
    double FLatestReply = 0;
    TRunningSum FSum;
    TRunningSum FSquares;
    TRunningSum FDeviationSum;
    std::size_t FSlow = 0;
    double FJitter = 0;
};

// The compact line the front-ends show, e.g.
// "last 100: avg 23.412 min 22.981 max 25.003 med 23.400 p95 24.870 jitter 0.312 ms, loss 2.00%";
// "last 4: no reply, nothing measured, loss 100.00%" when no reply came back,
// and "no outcomes" for an empty window. Break goes between the median and
// the 95th percentile ('\n' splits the figures into two lines of about equal
// length). The whole run's line begins "all N" in place of "last N", and
// its estimated ranks are marked "~med", "~p95".
std::string WindowSummaryText(const TWindowSummary& Summary, char Break = ' ');
std::string RunSummaryText(const TStatisticsSummary& Summary, char Break = ' ');

// The figures the compact line leaves out, e.g.
// "p99 24.990 sd 0.512 mdiff 0.402 ms, slow 1.00% (> 100 ms), MOS 4.39"
// ("sd -" and "mdiff -" below two replies); empty without a reply. Ranks
// that are estimates are marked "~p99".
std::string QualityText(const TStatisticsSummary& Summary);
// Its pieces, for a front-end that lays them out itself: "p99 24.990",
// "sd 0.512", "mdiff 0.402 ms", "slow 1.00% (> 100 ms)", "MOS 4.39"; none
// without a reply.
std::vector<std::string> QualityPieces(const TStatisticsSummary& Summary);
// The whole run in brief, e.g. "all 5000: avg 23.412 ~p95 24.870 loss 2.00%"
// (Break before "~p95"); "all 4: no reply, loss 100.00%", or empty for no
// outcomes.
std::string RunBriefText(const TStatisticsSummary& Summary, char Break = ' ');

}  // namespace harrowmark::app
