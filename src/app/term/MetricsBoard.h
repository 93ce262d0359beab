#pragma once
// The figures harrowmark-term --metrics-listen serves, in the Prometheus text
// exposition format (version 0.0.4): the counters, the last round trip, the
// running statistics of the window as gauges, and the level of each alert
// rule. Times are in seconds, the loss as a ratio 0 to 1, as the format's
// conventions ask; a figure not known yet is left out rather than given as 0.
//
// Thread safety: the monitoring thread publishes a snapshot after each
// change; the listener's thread reads it under the same mutex. Neither waits
// on the other for longer than a copy.

#include "app/core/AlertEngine.h"
#include "app/core/WindowStatistics.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harrowmark::app {

struct TMetricsSnapshot {
    std::string Host;
    std::int64_t Sent = 0;
    std::int64_t Received = 0;
    std::int64_t Lost = 0;
    std::optional<double> LastRoundTripMs;  // of the last echo
    std::optional<TWindowSummary> Window;
    // Per alert rule its kind's name and level (0 ok, 1 warning, 2 critical).
    std::vector<std::pair<std::string, int>> AlertLevels;
};

// Each rule's kind name and level, as the snapshot takes them.
std::vector<std::pair<std::string, int>> AlertLevels(const TAlertEngine& Alerts);

std::string MetricsText(const TMetricsSnapshot& Snapshot);

// The HTTP answer to a request head: the metrics for GET (or HEAD) of
// /metrics, 404 for another path, 405 for another method, 400 for no request.
std::string MetricsResponse(const std::string& Head, const TMetricsSnapshot& Snapshot);

class TMetricsBoard {
public:
    void Publish(TMetricsSnapshot Snapshot)
    {
        const std::lock_guard Lock(FMutex);
        FSnapshot = std::move(Snapshot);
    }
    std::string Respond(const std::string& Head) const
    {
        TMetricsSnapshot Copy;
        {
            const std::lock_guard Lock(FMutex);
            Copy = FSnapshot;
        }
        return MetricsResponse(Head, Copy);
    }

private:
    mutable std::mutex FMutex;
    TMetricsSnapshot FSnapshot;  // guarded by FMutex
};

}  // namespace harrowmark::app
