/*
 * Turns outcomes and path rounds into the number an alert rule is judged by. The kind, fixed at
 * construction, picks the state a step feeds: a count of set flags, a run of losses or the window
 * statistics.
 */
#include "app/core/AlertMeasure.h"

namespace harrowmark::app {

void TAlertMeasure::TFlagWindow::Add(bool Flag)
{
    Flags.push_back(Flag);
    // A running count saves a pass over the flags: a window of 3 holding 1, 0, 1 that takes a 0
    // goes from 2 to 1 as the oldest leaves.
    Set += Flag;
    if (Flags.size() > Window) {
        Set -= Flags.front();
        Flags.pop_front();
    }
}

TAlertMeasure::TAlertMeasure(const TAlertRule& Rule)
    : FKind(Rule.Kind), FFlags{Rule.Window, {}, 0}, FTimes(Rule.Kind == TAlertRuleKind::P95 ? Rule.Window : 1)
{
}

std::optional<double> TAlertMeasure::Outcome(const TOutcomeSample& Sample)
{
    switch (FKind) {
    case TAlertRuleKind::Loss:
        FFlags.Add(!Sample.Received);
        // Divided by the flags held so far, not by the window: one loss in the first 4 outcomes is
        // 25% even with a window of 100.
        return 100.0 * static_cast<double>(FFlags.Set) / static_cast<double>(FFlags.Flags.size());
    case TAlertRuleKind::LostOfLast:
        FFlags.Add(!Sample.Received);
        return static_cast<double>(FFlags.Set);
    case TAlertRuleKind::P95: {
        FTimes.Add(Sample);
        const TWindowSummary Summary = FTimes.Summary();
        if (Summary.Replies == 0) return std::nullopt;
        return Summary.Percentile95;
    }
    case TAlertRuleKind::Consecutive:
        FRun = Sample.Received ? 0 : FRun + 1;
        return static_cast<double>(FRun);
    case TAlertRuleKind::RoundTrip:
        if (!Sample.Received) return std::nullopt;
        return Sample.RoundTripMs;
    case TAlertRuleKind::RouteChange: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> TAlertMeasure::RouteRound(bool Changed)
{
    if (FKind != TAlertRuleKind::RouteChange) return std::nullopt;
    FFlags.Add(Changed);
    return static_cast<double>(FFlags.Set);
}

}  // namespace harrowmark::app
