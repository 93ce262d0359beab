/*
 * Raises and clears loss and latency alerts from window summaries, and words their events for
 * people and for an alert command. Each update tests the conditions whose thresholds are set and
 * passes the result to Step, which counts the outcomes that disagree with the standing state and
 * flips it, with one event, once they reach the hold. The two kinds count separately but share
 * that hold.
 */
#include "app/core/AlertMonitor.h"

#include <algorithm>
#include <cstdio>

namespace harrowmark::app {

std::string AlertText(const TAlertEvent& Event, const std::string& Host)
{
    const char* Word = Event.Raised ? "ALERT" : "CLEAR";
    const char* Relation = Event.Raised ? ">=" : "<";
    char Text[160];
    if (Event.Kind == TAlertKind::Loss) {
        std::snprintf(Text, sizeof Text, "%s loss %.2f%% %s %.2f%% on ", Word, Event.Value, Relation,
                      Event.Threshold);
    } else {
        std::snprintf(Text, sizeof Text, "%s latency p95 %.3f ms %s %.3f ms on ", Word, Event.Value, Relation,
                      Event.Threshold);
    }
    // The host is joined on after the formatting, so a long name is not cut by the buffer.
    return Text + Host;
}

std::vector<std::pair<std::string, std::string>> AlertEnvironment(const TAlertEvent& Event,
                                                                  const std::string& Host)
{
    const auto Number = [&Event](double Value) {
        char Text[32];
        std::snprintf(Text, sizeof Text, Event.Kind == TAlertKind::Loss ? "%.2f" : "%.3f", Value);
        return std::string(Text);
    };
    return {
        {"HARROWMARK_ALERT_STATE", Event.Raised ? "raised" : "cleared"},
        {"HARROWMARK_ALERT_KIND", Event.Kind == TAlertKind::Loss ? "loss" : "latency"},
        {"HARROWMARK_ALERT_VALUE", Number(Event.Value)},
        {"HARROWMARK_ALERT_THRESHOLD", Number(Event.Threshold)},
        {"HARROWMARK_ALERT_HOST", Host},
        {"HARROWMARK_ALERT_TEXT", AlertText(Event, Host)},
    };
}

TAlertMonitor::TAlertMonitor(const TAlertSettings& Settings)
{
    SetSettings(Settings);
}

void TAlertMonitor::SetSettings(const TAlertSettings& Settings)
{
    FSettings = Settings;
    FSettings.Hold = std::max<std::int32_t>(FSettings.Hold, 1);
    for (const TAlertKind Kind : {TAlertKind::Loss, TAlertKind::Latency}) {
        const bool On = Kind == TAlertKind::Loss ? FSettings.LossPercent.has_value() : FSettings.LatencyMs.has_value();
        TCondition& C = State(Kind);
        // The streak starts over in either case: with a hold of 3, two outcomes over the threshold
        // before new settings count for nothing, and three more are needed. A raised alert whose
        // kind is switched off goes quiet without a clear event.
        C = TCondition{On && C.Raised, 0};
    }
}

std::vector<TAlertEvent> TAlertMonitor::Update(const TWindowSummary& Summary)
{
    std::vector<TAlertEvent> Events;
    if (FSettings.LossPercent && Summary.Outcomes > 0) {
        Step(TAlertKind::Loss, Summary.LossPercent >= *FSettings.LossPercent, Summary.LossPercent,
             *FSettings.LossPercent, Events);
    }
    if (FSettings.LatencyMs && Summary.Replies > 0) {
        Step(TAlertKind::Latency, Summary.Percentile95 >= *FSettings.LatencyMs, Summary.Percentile95,
             *FSettings.LatencyMs, Events);
    }
    return Events;
}

void TAlertMonitor::Step(TAlertKind Kind, bool Holds, double Value, double Threshold,
                         std::vector<TAlertEvent>& Events)
{
    TCondition& C = State(Kind);
    if (Holds == C.Raised) {
        // One outcome that agrees undoes the count: with a hold of 3, over, over, under, over
        // leaves a streak of 1 and raises nothing.
        C.Streak = 0;
        return;
    }
    if (++C.Streak < FSettings.Hold) return;
    C.Raised = Holds;
    C.Streak = 0;
    Events.push_back({Kind, Holds, Value, Threshold});
}

}  // namespace harrowmark::app
