#pragma once
// The statistics of every outcome since the run began (StatisticsSummary.h
// says what each figure is), in fixed memory however long the run: each
// outcome costs O(log B), B the histogram's bucket count.
//
// Count, loss, minimum, maximum, mean, standard deviation, jitter, the mean
// consecutive difference, the slow share and the MOS are exact (running
// compensated sums and counts). The median, 95th and 99th percentile come
// from a histogram of relative bucket width 0.2 % (RoundTripHistogram.h):
// each is within 0.1 % of the time at its rank, or 1 µs below 1 µs, and never
// outside the measured minimum and maximum; the summary says so with
// ExactRanks false.
//
// Not thread-safe.

#include "app/core/RoundTripHistogram.h"
#include "app/core/RunningSum.h"
#include "app/core/StatisticsSummary.h"
#include "app/core/WindowStatistics.h"

#include <cstddef>

namespace harrowmark::app {

class TRunStatistics {
public:
    explicit TRunStatistics(double SlowThresholdMs = DefaultSlowThresholdMs);

    void Add(const TOutcomeSample& Sample);
    void Clear() { *this = TRunStatistics(FSlowThresholdMs); }
    double SlowThresholdMs() const { return FSlowThresholdMs; }
    TStatisticsSummary Summary() const;

private:
    // Invariants: FReplies of FOutcomes brought a reply; FHistogram counts
    // their times, FMinimum and FMaximum bound them, FSum and FSquares sum
    // them and their squares, FSlow counts those above the threshold;
    // FPairs = FReplies - 1 (0 without a reply) consecutive pairs, whose |D|
    // FDeviationSum sums and FJitter smooths; FLatestReply is the last time.
    double FSlowThresholdMs;
    std::size_t FOutcomes = 0;
    std::size_t FReplies = 0;
    std::size_t FSlow = 0;
    double FMinimum = 0;
    double FMaximum = 0;
    double FLatestReply = 0;
    double FJitter = 0;
    TRunningSum FSum;
    TRunningSum FSquares;
    TRunningSum FDeviationSum;
    TRoundTripHistogram FHistogram;
};

}  // namespace harrowmark::app
