#pragma once
// What the alert rules tell the operator: a level raised, lowered, still held
// (re-notified) or cleared, with the value measured, and its texts for people
// and for the alert program.

#include "app/core/AlertRule.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace harrowmark::app {

enum class TAlertChange { Raised,
                          Lowered,
                          Renotified,
                          Cleared,
                          Test };

struct TAlertEvent {
    TAlertRule Rule;
    TAlertChange Change = TAlertChange::Raised;
    TAlertLevel Level = TAlertLevel::Ok;  // after the change
    TAlertLevel Previous = TAlertLevel::Ok;
    double Value = 0;         // the latest value the rule measured
    std::int64_t HeldMs = 0;  // Renotified, Cleared: since the rule left Ok
};

// "ok", "warning", "critical".
const char* AlertLevelName(TAlertLevel Level);

// One line for people, e.g.
// "ALERT warning loss 12.00% >= 10.00% of the last 100 on 192.0.2.7",
// "STILL critical 5 lost in a row >= 5 on h for 300 s",
// "CLEAR p95 8.125 ms < 50.000 ms of the last 20 on h after 42 s";
// a test alert "TEST alert from Harrowmark on h".
std::string AlertText(const TAlertEvent& Event, const std::string& Host);

// The variables an alert program gets: HARROWMARK_ALERT_STATE ("raised",
// "lowered", "renotified", "cleared" or "test"), _LEVEL ("ok", "warning",
// "critical"), _KIND (the rule's kind name), _VALUE and _THRESHOLD (as in the
// text), _HOST and _TEXT (AlertText).
std::vector<std::pair<std::string, std::string>> AlertEnvironment(const TAlertEvent& Event,
                                                                  const std::string& Host);

}  // namespace harrowmark::app
