/*
 * Steps each alert rule with a new measurement and turns the changes of its level into events. An
 * outcome or a path round goes to the rules that measure it; their value, or none, goes on to
 * Step, which moves the rule's hold and appends at most one event. The rules' states share one
 * vector that SetRules rebuilds, and times are milliseconds of the monotonic clock, good for
 * differences only.
 */
#include "app/core/AlertEngine.h"

namespace harrowmark::app {

TAlertEngine::TAlertEngine(platform::TClock& Clock, const std::vector<TAlertRule>& Rules) : FClock(Clock)
{
    SetRules(Rules);
}

void TAlertEngine::SetRules(const std::vector<TAlertRule>& Rules)
{
    std::vector<TRuleState> States;
    for (const TAlertRule& Rule : Rules) {
        if (!Rule.On()) continue;
        // Of two rules of one kind that are on, the later wins and takes its place at the end of
        // the order.
        std::erase_if(States, [&Rule](const TRuleState& S) { return S.Rule.Kind == Rule.Kind; });
        TRuleState* Old = nullptr;
        // Old points into FStates, which therefore has to stay untouched until the move after the
        // loop.
        for (TRuleState& S : FStates) {
            if (S.Rule.Kind == Rule.Kind) Old = &S;
        }
        if (Old) {
            States.push_back(*Old);
            if (Old->Rule.Window != Rule.Window) States.back().Measure = TAlertMeasure(Rule);
            States.back().Rule = Rule;
        } else {
            States.push_back({Rule, TAlertMeasure(Rule), {}});
        }
    }
    FStates = std::move(States);
}

std::vector<TAlertRule> TAlertEngine::Rules() const
{
    std::vector<TAlertRule> Rules;
    for (const TRuleState& S : FStates) Rules.push_back(S.Rule);
    return Rules;
}

void TAlertEngine::Reset()
{
    for (TRuleState& S : FStates) S = {S.Rule, TAlertMeasure(S.Rule), {}};
}

std::int64_t TAlertEngine::NowMs() const
{
    return FClock.MonotonicNs() / 1000000;
}

std::vector<TAlertEvent> TAlertEngine::Outcome(const TOutcomeSample& Sample)
{
    std::vector<TAlertEvent> Events;
    for (TRuleState& S : FStates) {
        if (S.Rule.Kind != TAlertRuleKind::RouteChange) Step(S, S.Measure.Outcome(Sample), Events);
    }
    return Events;
}

std::vector<TAlertEvent> TAlertEngine::RouteRound(bool Changed)
{
    std::vector<TAlertEvent> Events;
    for (TRuleState& S : FStates) {
        if (S.Rule.Kind == TAlertRuleKind::RouteChange) Step(S, S.Measure.RouteRound(Changed), Events);
    }
    return Events;
}

void TAlertEngine::Step(TRuleState& S, std::optional<double> Value, std::vector<TAlertEvent>& Events) const
{
    const std::int64_t Now = NowMs();
    const TAlertLevel Before = S.Hold.Level();
    // Without a value the level stays as it is, but the re-notify check below still runs, so an
    // alert is told again even through steps that measure nothing.
    if (Value) {
        S.Value = *Value;
        S.Hold.Step(S.Rule.LevelOf(*Value), S.Rule.RaiseHold, S.Rule.ClearHold);
    }
    const TAlertLevel After = S.Hold.Level();
    // Set only on leaving Ok: a rise from Warning to Critical keeps the first time, and the clear
    // then tells the whole time the alert held.
    if (Before == TAlertLevel::Ok && After != TAlertLevel::Ok) S.RaisedAt = Now;
    TAlertEvent Event{S.Rule, TAlertChange::Raised, After, Before, S.Value, Now - S.RaisedAt};
    if (After == Before) {
        const std::int64_t Interval = std::int64_t{S.Rule.RenotifySeconds} * 1000;
        // Every event restarts the interval, a lowering too: with 300 s and the latest event at
        // 1000000 ms, steps before 1300000 ms tell nothing.
        if (After == TAlertLevel::Ok || Interval == 0 || Now - S.NotifiedAt < Interval) return;
        Event.Change = TAlertChange::Renotified;
    } else if (After == TAlertLevel::Ok) {
        Event.Change = TAlertChange::Cleared;
    } else if (After < Before) {
        Event.Change = TAlertChange::Lowered;
    }
    if (Event.Change == TAlertChange::Raised) Event.HeldMs = 0;
    S.NotifiedAt = Now;
    Events.push_back(Event);
}

TAlertLevel TAlertEngine::Level() const
{
    TAlertLevel Highest = TAlertLevel::Ok;
    for (const TRuleState& S : FStates) Highest = std::max(Highest, S.Hold.Level());
    return Highest;
}

TAlertLevel TAlertEngine::Level(TAlertRuleKind Kind) const
{
    for (const TRuleState& S : FStates) {
        if (S.Rule.Kind == Kind) return S.Hold.Level();
    }
    return TAlertLevel::Ok;
}

std::vector<TAlertEvent> TAlertEngine::Held() const
{
    std::vector<TAlertEvent> Held;
    const std::int64_t Now = NowMs();
    for (const TRuleState& S : FStates) {
        if (S.Hold.Level() != TAlertLevel::Ok) {
            // Unlike the event of a raise, whose HeldMs is 0, this one carries the time since the
            // rule left Ok.
            Held.push_back({S.Rule, TAlertChange::Raised, S.Hold.Level(), TAlertLevel::Ok, S.Value, Now - S.RaisedAt});
        }
    }
    return Held;
}

}  // namespace harrowmark::app
