#pragma once
// What one alert rule measures, step by step: after each outcome (or, for
// the route rule, each round of path probes) the rule's value, or none when
// the step tells nothing of it (a p95 without replies in its window, a
// round trip of a lost outcome, an outcome for the route rule). O(log N) per
// step in the rule's window N.
// Not thread-safe.

#include "app/core/AlertRule.h"
#include "app/core/WindowStatistics.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace harrowmark::app {

class TAlertMeasure {
public:
    explicit TAlertMeasure(const TAlertRule& Rule);

    std::optional<double> Outcome(const TOutcomeSample& Sample);
    std::optional<double> RouteRound(bool Changed);

private:
    // Of the last Window flags, how many are set. Invariant: FFlags holds at
    // most FWindow flags and FSet of them are set.
    struct TFlagWindow {
        std::size_t Window;
        std::deque<bool> Flags;
        std::size_t Set = 0;
        void Add(bool Flag);
    };

    TAlertRuleKind FKind;
    TFlagWindow FFlags;
    TWindowStatistics FTimes;  // p95 only
    std::size_t FRun = 0;      // losses in a row
};

}  // namespace harrowmark::app
