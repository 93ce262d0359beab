#pragma once
// Loss and latency alerts over the window statistics, with hysteresis: an
// alert is raised once its condition has held for Hold consecutive outcomes
// and cleared once it has been absent for Hold consecutive outcomes, so a
// link that flaps around a threshold raises one alert, not one per outcome.
// Between a raise and its clear nothing is raised again.
//
// Both thresholds are off by default. The loss condition is the window's
// loss percentage at or above LossPercent; the latency condition is the
// window's 95th percentile at or above LatencyMs (windows without replies
// leave the latency condition as it was, since they tell nothing of it).
//
// Not thread-safe.

#include "app/core/WindowStatistics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harrowmark::app {

struct TAlertSettings {
    std::optional<double> LossPercent;  // none: off
    std::optional<double> LatencyMs;    // none: off
    std::int32_t Hold = 3;              // outcomes a change must persist (at least 1)
};

enum class TAlertKind { Loss, Latency };

struct TAlertEvent {
    TAlertKind Kind = TAlertKind::Loss;
    bool Raised = false;  // false: cleared
    double Value = 0;     // the window's loss percent or p95 ms
    double Threshold = 0;
};

// One line for people, e.g. "ALERT loss 12.00% >= 10.00% on 192.0.2.7" or
// "CLEAR latency p95 8.125 ms < 50.000 ms on 192.0.2.7".
std::string AlertText(const TAlertEvent& Event, const std::string& Host);

// The variables an alert command gets: HARROWMARK_ALERT_STATE ("raised" or
// "cleared"), _KIND ("loss" or "latency"), _VALUE and _THRESHOLD (percent or
// ms, as in the text), _HOST and _TEXT (AlertText).
std::vector<std::pair<std::string, std::string>> AlertEnvironment(const TAlertEvent& Event,
                                                                  const std::string& Host);

class TAlertMonitor {
public:
    explicit TAlertMonitor(const TAlertSettings& Settings = {});

    const TAlertSettings& Settings() const { return FSettings; }
    // An alert raised stays raised while its kind stays on, also under a new
    // threshold, so settings applied again (every Start does) raise nothing
    // anew; a kind switched off starts quiet.
    void SetSettings(const TAlertSettings& Settings);
    // Back to quiet, for a new series of outcomes (another host).
    void Reset() { FStates[0] = FStates[1] = TCondition{}; }

    // Takes the window's figures after one more outcome; returns the alerts
    // raised or cleared by it (at most one per kind).
    std::vector<TAlertEvent> Update(const TWindowSummary& Summary);

    bool Raised(TAlertKind Kind) const { return State(Kind).Raised; }

private:
    struct TCondition {
        bool Raised = false;
        std::int32_t Streak = 0;  // consecutive outcomes that disagree with Raised
    };

    TCondition& State(TAlertKind Kind) { return FStates[static_cast<int>(Kind)]; }
    const TCondition& State(TAlertKind Kind) const { return FStates[static_cast<int>(Kind)]; }
    void Step(TAlertKind Kind, bool Holds, double Value, double Threshold, std::vector<TAlertEvent>& Events);

    TAlertSettings FSettings;
    TCondition FStates[2];
};

}  // namespace harrowmark::app
