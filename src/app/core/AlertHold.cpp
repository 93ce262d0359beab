/*
 * Counts, for each level, the steps in a row at or above it and below it, and moves the standing
 * level by those runs.
 */
#include "app/core/AlertHold.h"

namespace harrowmark::app {

TAlertLevel TAlertHold::Step(TAlertLevel Measured, std::int32_t RaiseHold, std::int32_t ClearHold)
{
    for (int I = 0; I < 2; ++I) {
        const bool AtOrAbove = static_cast<int>(Measured) >= I + 1;
        FAbove[I] = AtOrAbove ? FAbove[I] + 1 : 0;
        FBelow[I] = AtOrAbove ? 0 : FBelow[I] + 1;
    }
    // Highest first: with a raise hold of 2, Warning then Critical gives runs of 2 and 1, so
    // Warning is taken.
    for (int I = 1; I >= 0 && static_cast<int>(FLevel) < I + 1; --I) {
        if (FAbove[I] >= RaiseHold) return FLevel = static_cast<TAlertLevel>(I + 1);
    }
    while (FLevel != TAlertLevel::Ok && FBelow[static_cast<int>(FLevel) - 1] >= ClearHold) {
        FLevel = static_cast<TAlertLevel>(static_cast<int>(FLevel) - 1);
    }
    return FLevel;
}

}  // namespace harrowmark::app
