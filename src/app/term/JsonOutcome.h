#pragma once
// The machine-readable output of harrowmark-term --json: one compact JSON
// object per line, for an outcome and for the closing statistics. Times are
// UTC in ISO 8601 with milliseconds; a figure that is not known is null.
//
// Outcome:    {"type":"outcome","time":...,"host":...,"address":...,
//              "status":...,"rtt_us":...,"bytes":...,"ttl":...,"seq":...}
// Statistics: {"type":"statistics","time":...,"host":...,"sent":...,
//              "received":...,"lost":...,"loss_percent":...,"min_ms":...,
//              "max_ms":...,"window":{...} or null,"run":{...} or null}
// "window" (the running statistics) and "run" (every outcome of the run)
// hold "outcomes", "replies", "loss_percent", "mean_ms", "min_ms", "max_ms",
// "median_ms", "p95_ms", "p99_ms", "stddev_ms", "jitter_ms" (RFC 3550),
// "mean_difference_ms", "slow_percent", "slow_threshold_ms", "mos" and
// "ranks_exact" (false where median and percentiles are estimates); a time
// figure the series has too few replies for is null.

#include "app/core/MonitorController.h"
#include "app/core/WindowStatistics.h"
#include "icmp/Icmp.h"

#include <cstdint>
#include <optional>
#include <string>

namespace harrowmark::app {

// Time is the outcome's, in ms since the Unix epoch.
std::string OutcomeJson(std::int64_t Time, const std::string& Host, const std::string& StatusWord,
                        const icmp::TReplyStatus& Status, std::int32_t Sequence);

std::string StatisticsJson(std::int64_t Time, const std::string& Host, const TStatistics& Counters,
                           const std::optional<TWindowSummary>& Window,
                           const std::optional<TStatisticsSummary>& Run = std::nullopt);

// The current time in ms since the Unix epoch.
std::int64_t JsonNow();

}  // namespace harrowmark::app
