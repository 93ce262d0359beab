#pragma once
// The figures of a series of outcomes, as the window's running statistics
// (the last N outcomes), the whole run's and the history view's ranges give
// them. Times are milliseconds with a fraction; only replies carry a time.
//
// Every time figure is 0 (or none, where 0 could be read as a measurement)
// while the series holds too few replies for it:
// - Average, Minimum, Maximum, Median, Percentile95, Percentile99, Jitter and
//   SlowPercent need one reply;
// - StandardDeviation (the sample standard deviation, divided by n - 1) and
//   MeanDifference (the mean of |D| over pairs of consecutive replies) need
//   two, and are none before;
// - Mos needs one reply and is none before.
// Jitter is RFC 3550's interarrival jitter taken over round trips:
// J += (|D| - J) / 16 from J = 0, D the difference of one reply's round trip
// from the previous reply's (a lost outcome between them is passed over).
// SlowPercent is the share of the replies slower than SlowThresholdMs.

#include "app/core/VoiceQuality.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace harrowmark::app {

// The slow share's threshold unless a setting gives another.
constexpr double DefaultSlowThresholdMs = 100;

// The weight of each new |D| in the jitter (the 1/16 above).
constexpr double JitterGain = 1.0 / 16;

struct TStatisticsSummary {
    std::size_t Outcomes = 0;  // in the series
    std::size_t Replies = 0;
    double LossPercent = 0;
    double Average = 0;
    double Minimum = 0;
    double Maximum = 0;
    double Median = 0;
    double Percentile95 = 0;
    double Percentile99 = 0;
    std::optional<double> StandardDeviation;
    double Jitter = 0;
    std::optional<double> MeanDifference;
    double SlowThresholdMs = 0;
    double SlowPercent = 0;
    std::optional<double> Mos;
    // The percentiles and the median are measured times; false where they
    // are estimates (the whole run's, see RunStatistics.h).
    bool ExactRanks = true;
};

// The 0-based index of the nearest-rank percentile among Count values (the
// smallest value at least Percent percent of them reach). Count above 0.
inline std::size_t NearestRankIndex(std::size_t Count, double Percent)
{
    const double Rank = std::ceil(Percent / 100 * static_cast<double>(Count));
    return std::min(static_cast<std::size_t>(std::max(Rank, 1.0)) - 1, Count - 1);
}

// The MOS estimate of S's figures (VoiceQuality.h), once it has a reply.
inline void FillMos(TStatisticsSummary& S)
{
    if (S.Replies > 0) S.Mos = EstimatedMos(S.Average, S.Jitter, S.LossPercent);
}

// Median (the middle value, or the mean of the two middle ones), 95th and
// 99th percentile of S.Replies values, from the value at each 0-based rank.
template <typename TAtRank>
void FillRankFigures(TStatisticsSummary& S, const TAtRank& AtRank)
{
    const std::size_t N = S.Replies;
    S.Percentile95 = AtRank(NearestRankIndex(N, 95));
    S.Percentile99 = AtRank(NearestRankIndex(N, 99));
    S.Median = N % 2 ? AtRank(N / 2) : (AtRank(N / 2 - 1) + AtRank(N / 2)) / 2;
}

}  // namespace harrowmark::app
