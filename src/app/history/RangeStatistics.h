#pragma once
// The figures of a stretch of stored outcomes, however long (a year at one
// probe a second): sent, lost, loss percent and, of the replies, minimum,
// average, median, 95th and 99th percentile and jitter, as the window
// statistics define them (nearest-rank percentiles, the median the middle
// time or the mean of the two middle ones, jitter J += (|D| - J) / 16 over
// consecutive replies from J = 0). Exact: the log keeps whole milliseconds,
// so the replies are counted per millisecond instead of sorted, in one pass
// and memory bounded by the slowest reply, not by the stretch.
//
// TWindowStatistics keeps every time of its window ordered, which for a year
// would take hundreds of megabytes; hence this small counterpart.

#include "app/history/OutcomeStore.h"

#include <cstddef>
#include <string>

namespace harrowmark::app {

struct TRangeSummary {
    std::size_t Sent = 0;
    std::size_t Lost = 0;
    double LossPercent = 0;
    // 0 while no reply came.
    double Minimum = 0, Average = 0, Median = 0, Percentile95 = 0, Percentile99 = 0, Maximum = 0, Jitter = 0;
};

TRangeSummary SummarizeRange(const TOutcomeStore& Store, std::size_t First, std::size_t Last);
// "sent 3000, lost 60 (2.00%), min/avg/median/p95/p99 20/24.50/24.5/29/29 ms, jitter 3.10 ms";
// "no outcomes"; "sent 2, lost 2 (100.00%), no reply, nothing measured".
std::string RangeSummaryText(const TRangeSummary& S);

}  // namespace harrowmark::app
