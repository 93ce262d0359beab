/*
 * Folds each outcome into running counts, sums and a histogram, keeping no list of samples. Add
 * updates them in arrival order, which the jitter depends on, and Summary derives the figures
 * without changing anything, so it can be called at any point in the run.
 */
#include "app/core/RunStatistics.h"

#include <algorithm>
#include <cmath>

namespace harrowmark::app {

TRunStatistics::TRunStatistics(double SlowThresholdMs) : FSlowThresholdMs(SlowThresholdMs) {}

void TRunStatistics::Add(const TOutcomeSample& Sample)
{
    ++FOutcomes;
    if (!Sample.Received) return;
    const double Time = Sample.RoundTripMs;
    // The first reply has no predecessor, so it only sets the bounds.
    if (FReplies == 0) {
        FMinimum = FMaximum = Time;
    } else {
        const double Deviation = std::abs(Time - FLatestReply);
        FDeviationSum.Add(Deviation);
        // Replies of 10 ms and then 26 ms give a deviation of 16 and move the jitter from 0 to 1.
        FJitter += (Deviation - FJitter) * JitterGain;
        FMinimum = std::min(FMinimum, Time);
        FMaximum = std::max(FMaximum, Time);
    }
    ++FReplies;
    FSum.Add(Time);
    FSquares.Add(Time * Time);
    if (Time > FSlowThresholdMs) ++FSlow;
    FHistogram.Add(Time);
    FLatestReply = Time;
}

TStatisticsSummary TRunStatistics::Summary() const
{
    TStatisticsSummary S;
    S.Outcomes = FOutcomes;
    S.Replies = FReplies;
    S.SlowThresholdMs = FSlowThresholdMs;
    S.ExactRanks = false;
    // Set before the early return, so a run without replies still reports 100 percent loss.
    if (FOutcomes > 0) S.LossPercent = 100.0 * static_cast<double>(FOutcomes - FReplies) / static_cast<double>(FOutcomes);
    if (FReplies == 0) return S;
    const double Replies = static_cast<double>(FReplies);
    S.Average = FSum.Value() / Replies;
    S.Minimum = FMinimum;
    S.Maximum = FMaximum;
    S.StandardDeviation = SampleStandardDeviation(FReplies, FSum, FSquares, FMaximum - FMinimum);
    S.Jitter = FJitter;
    if (FReplies > 1) S.MeanDifference = FDeviationSum.Value() / static_cast<double>(FReplies - 1);
    S.SlowPercent = 100.0 * static_cast<double>(FSlow) / Replies;
    FillRankFigures(S, [this](std::size_t Rank) {
        return std::clamp(FHistogram.AtRank(Rank), FMinimum, FMaximum);
    });
    FillMos(S);
    return S;
}

}  // namespace harrowmark::app
