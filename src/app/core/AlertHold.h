#pragma once
// The level one alert rule stands at, moved by the level each step measures
// (an outcome, or a round of path probes) with separate raise and clear
// holds, so a value that wanders across a threshold moves nothing until it
// has stayed on the other side for the hold:
// - a level above the current one is raised once RaiseHold steps in a row
//   measured it or higher (the highest such level is taken);
// - the current level is lowered by one once ClearHold steps in a row
//   measured below it, and again while the level below has the same run.
// A step that measures nothing (a p95 without replies) keeps every run as it
// is. Invariant: per level, one of its two runs is 0 (the latest step was
// either at it or above, or below it).
// Not thread-safe.

#include "app/core/AlertRule.h"

#include <cstdint>

namespace harrowmark::app {

class TAlertHold {
public:
    TAlertLevel Level() const { return FLevel; }
    // Takes one step's measured level; returns the level after it.
    TAlertLevel Step(TAlertLevel Measured, std::int32_t RaiseHold, std::int32_t ClearHold);
    void Reset() { *this = TAlertHold(); }

private:
    TAlertLevel FLevel = TAlertLevel::Ok;
    // Per level Warning (0) and Critical (1): steps in a row at it or above,
    // and steps in a row below it.
    std::int32_t FAbove[2] = {0, 0};
    std::int32_t FBelow[2] = {0, 0};
};

}  // namespace harrowmark::app
