/*
 * Computes a range's figures in one pass over the store. The visit updates counts, sum, extremes
 * and jitter and tallies each reply by its millisecond; the percentiles and median are then looked
 * up by rank in the tally, which must be finished first.
 */
#include "app/history/RangeStatistics.h"

#include "app/core/StatisticsSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace harrowmark::app {

namespace {


// Replies per whole millisecond; times beyond the counted ones (a damaged
// row's) are kept apart and sorted.
class TCountedTimes {
public:
    void Add(std::uint64_t Ms)
    {
        // Keeps one huge time from stretching FCounts to its size: the table ends at 2^20 ms,
        // about 17 minutes.
        if (Ms >= CountedMs) {
            FBeyond.push_back(Ms);
            return;
        }
        if (Ms >= FCounts.size()) FCounts.resize(Ms + 1);
        ++FCounts[Ms];
    }
    // Must run after the last Add and before AtRank, which indexes FBeyond as ordered.
    void Done() { std::sort(FBeyond.begin(), FBeyond.end()); }
    // The time at Rank (from 0) of the ordered replies; Rank below their count.
    double AtRank(std::size_t Rank) const
    {
        // Walks up the counts, taking each off Rank. With 2 replies at 20 ms and 3 at 21 ms, rank
        // 3 becomes 1 after 20 ms and so falls at 21. What is left after the table indexes
        // FBeyond.
        for (std::size_t Ms = 0; Ms < FCounts.size(); ++Ms) {
            if (Rank < FCounts[Ms]) return static_cast<double>(Ms);
            Rank -= FCounts[Ms];
        }
        return static_cast<double>(FBeyond[Rank]);
    }

private:
    static constexpr std::uint64_t CountedMs = 1 << 20;
    std::vector<std::uint32_t> FCounts;
    std::vector<std::uint64_t> FBeyond;
};

}  // namespace

TRangeSummary SummarizeRange(const TOutcomeStore& Store, std::size_t First, std::size_t Last)
{
    TRangeSummary S;
    TCountedTimes Times;
    std::uint64_t Sum = 0;
    std::size_t Replies = 0;
    double Previous = 0, Jitter = 0;
    Store.ForEach(First, Last, [&](const TStoredOutcome& O) {
        ++S.Sent;
        if (!O.Outcome.Received) return;
        const double Ms = O.Outcome.RoundTripMs;
        // The first reply only sets Previous. Lost probes leave it alone, so replies on both sides
        // of a loss are compared: 20 then 36 ms makes the jitter 16 / 16 = 1.
        if (Replies++ > 0) Jitter += (std::fabs(Ms - Previous) - Jitter) / 16;
        Previous = Ms;
        Sum += static_cast<std::uint64_t>(Ms);
        Times.Add(static_cast<std::uint64_t>(Ms));
        // The first reply must replace the initial 0; the maximum can grow from 0, as stored times
        // are never negative.
        S.Minimum = Replies == 1 ? Ms : std::min(S.Minimum, Ms);
        S.Maximum = std::max(S.Maximum, Ms);
    });
    S.Lost = S.Sent - Replies;
    if (S.Sent) S.LossPercent = 100.0 * static_cast<double>(S.Lost) / static_cast<double>(S.Sent);
    if (!Replies) return S;
    Times.Done();
    S.Average = static_cast<double>(Sum) / static_cast<double>(Replies);
    S.Jitter = Jitter;
    S.Percentile95 = Times.AtRank(NearestRankIndex(Replies, 95));
    S.Percentile99 = Times.AtRank(NearestRankIndex(Replies, 99));
    S.Median = Times.AtRank(Replies / 2);
    // With 4 replies the median is the mean of ranks 2 and 1.
    if (Replies % 2 == 0) S.Median = (S.Median + Times.AtRank(Replies / 2 - 1)) / 2;
    return S;
}

std::string RangeSummaryText(const TRangeSummary& S)
{
    char Out[200];
    if (S.Sent == 0) return "no outcomes";
    if (S.Sent == S.Lost) {
        std::snprintf(Out, sizeof Out, "sent %zu, lost %zu (100.00%%), no reply, nothing measured", S.Sent, S.Lost);
        return Out;
    }
    std::snprintf(Out, sizeof Out, "sent %zu, lost %zu (%.2f%%), min/avg/median/p95/p99 %g/%.2f/%g/%g/%g ms, jitter %.2f ms",
                  S.Sent, S.Lost, S.LossPercent, S.Minimum, S.Average, S.Median, S.Percentile95, S.Percentile99,
                  S.Jitter);
    return Out;
}

}  // namespace harrowmark::app
