/*
 * Turns an alert event into a line for people and into the variables of the alert program. Both
 * take their numbers from the same helpers, one choosing the threshold to show and one formatting
 * by the rule's kind, so the text and the variables agree. A test event skips the measured part:
 * its line names only the host, and its value and threshold are empty.
 */
#include "app/core/AlertEvent.h"

#include <cstdio>

namespace harrowmark::app {

namespace {

// The threshold the text compares with: the new level's, or for a clear
// the lowest one.
double ShownThreshold(const TAlertEvent& Event)
{
    return Event.Rule.Threshold(Event.Change == TAlertChange::Cleared ? TAlertLevel::Ok : Event.Level);
}

const char* ValueFormat(TAlertRuleKind Kind)
{
    switch (Kind) {
    case TAlertRuleKind::Loss: return "%.2f";
    case TAlertRuleKind::P95:
    case TAlertRuleKind::RoundTrip: return "%.3f";
    // The remaining kinds are whole counts held in a double, so 3.0 prints as "3".
    default: return "%.0f";
    }
}

std::string Number(TAlertRuleKind Kind, double Value)
{
    char Text[48];
    // A number too long for the buffer is cut to 47 characters and still ends in a null.
    std::snprintf(Text, sizeof Text, ValueFormat(Kind), Value);
    return Text;
}

std::string Measure(const TAlertEvent& Event)
{
    const TAlertRule& Rule = Event.Rule;
    const double Threshold = ShownThreshold(Event);
    const std::string V = Number(Rule.Kind, Event.Value);
    const std::string T = Number(Rule.Kind, Threshold);
    // Compared afresh, not taken from the change: a level that its clear hold still keeps up can
    // be told again with a value already under the threshold, and the line then says " < ".
    const std::string Relation = Event.Value >= Threshold ? " >= " : " < ";
    // Named only for the kinds that look back over a window; a run of losses and a single round
    // trip have none to tell.
    const std::string N = std::to_string(Rule.Window);
    switch (Rule.Kind) {
    case TAlertRuleKind::Loss: return "loss " + V + "%" + Relation + T + "% of the last " + N;
    case TAlertRuleKind::P95: return "p95 " + V + " ms" + Relation + T + " ms of the last " + N;
    case TAlertRuleKind::LostOfLast: return V + " of the last " + N + " lost" + Relation + T;
    case TAlertRuleKind::Consecutive: return V + " lost in a row" + Relation + T;
    case TAlertRuleKind::RoundTrip: return "round trip " + V + " ms" + Relation + T + " ms";
    case TAlertRuleKind::RouteChange: return V + " route changes in the last " + N + " rounds" + Relation + T;
    }
    return V;
}

const char* StateName(TAlertChange Change)
{
    switch (Change) {
    case TAlertChange::Raised: return "raised";
    case TAlertChange::Lowered: return "lowered";
    case TAlertChange::Renotified: return "renotified";
    case TAlertChange::Cleared: return "cleared";
    case TAlertChange::Test: return "test";
    }
    // Reached only by a value that is none of the enumerators, since each case returns.
    return "?";
}

}  // namespace

const char* AlertLevelName(TAlertLevel Level)
{
    switch (Level) {
    case TAlertLevel::Ok: return "ok";
    case TAlertLevel::Warning: return "warning";
    case TAlertLevel::Critical: return "critical";
    }
    return "?";
}

std::string AlertText(const TAlertEvent& Event, const std::string& Host)
{
    // Whole seconds, rounded down: 42999 ms reads "42 s".
    const std::string Seconds = std::to_string(Event.HeldMs / 1000) + " s";
    const std::string Level = AlertLevelName(Event.Level);
    switch (Event.Change) {
    case TAlertChange::Raised:
    // A lowering reads like a raise to its new level, so Critical falling to Warning gives "ALERT
    // warning"; the program can tell the two apart by HARROWMARK_ALERT_STATE.
    case TAlertChange::Lowered: return "ALERT " + Level + " " + Measure(Event) + " on " + Host;
    case TAlertChange::Renotified: return "STILL " + Level + " " + Measure(Event) + " on " + Host + " for " + Seconds;
    case TAlertChange::Cleared: return "CLEAR " + Measure(Event) + " on " + Host + " after " + Seconds;
    case TAlertChange::Test: return "TEST alert from Harrowmark on " + Host;
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> AlertEnvironment(const TAlertEvent& Event,
                                                                  const std::string& Host)
{
    // A test keeps the same seven names, with empty strings where there is no measurement, so a
    // program finds each variable set whatever the event.
    const bool Test = Event.Change == TAlertChange::Test;
    return {
        {"HARROWMARK_ALERT_STATE", StateName(Event.Change)},
        {"HARROWMARK_ALERT_LEVEL", AlertLevelName(Event.Level)},
        {"HARROWMARK_ALERT_KIND", Test ? "test" : AlertRuleKindName(Event.Rule.Kind)},
        {"HARROWMARK_ALERT_VALUE", Test ? "" : Number(Event.Rule.Kind, Event.Value)},
        {"HARROWMARK_ALERT_THRESHOLD", Test ? "" : Number(Event.Rule.Kind, ShownThreshold(Event))},
        {"HARROWMARK_ALERT_HOST", Host},
        {"HARROWMARK_ALERT_TEXT", AlertText(Event, Host)},
    };
}

}  // namespace harrowmark::app
