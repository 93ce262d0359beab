#pragma once
// The alert rule engine: the operator's rules (one per kind, AlertRule.h),
// each measuring outcomes or rounds of path probes (AlertMeasure.h) and
// standing at a level moved with holds (AlertHold.h). It tells each change of
// level once (raised, lowered, cleared with the time it held), and while a
// level holds tells it again every rule's re-notify interval, timed on the
// clock it is given and checked at the rule's steps.
//
// Rules set again keep the level, holds and measurements of each kind that
// stays (the window applies its rules at every Start): a raised alert is not
// raised anew, also under new thresholds; a kind's measurement starts over
// only when its window changes. A kind dropped starts quiet when set again.
// Not thread-safe.

#include "app/core/AlertEvent.h"
#include "app/core/AlertHold.h"
#include "app/core/AlertMeasure.h"
#include "app/core/AlertRule.h"
#include "app/core/WindowStatistics.h"
#include "platform/Platform.h"

#include <optional>
#include <vector>

namespace harrowmark::app {

class TAlertEngine {
public:
    explicit TAlertEngine(platform::TClock& Clock = platform::SystemClock(), const std::vector<TAlertRule>& Rules = {});

    void SetRules(const std::vector<TAlertRule>& Rules);
    std::vector<TAlertRule> Rules() const;
    // Back to quiet with fresh measurements, for another host.
    void Reset();

    // One more echo outcome; the rules measuring outcomes step.
    std::vector<TAlertEvent> Outcome(const TOutcomeSample& Sample);
    // One more round of path probes, Changed when the route changed in it;
    // the route rule steps.
    std::vector<TAlertEvent> RouteRound(bool Changed);

    // The highest level of any rule, and of one kind (Ok without its rule).
    TAlertLevel Level() const;
    TAlertLevel Level(TAlertRuleKind Kind) const;
    // The rules above Ok as a raise would tell them now, for a summary.
    std::vector<TAlertEvent> Held() const;

private:
    struct TRuleState {
        TAlertRule Rule;
        TAlertMeasure Measure;
        TAlertHold Hold;
        double Value = 0;
        std::int64_t RaisedAt = 0;    // ms when it left Ok
        std::int64_t NotifiedAt = 0;  // ms of its latest event
    };

    std::int64_t NowMs() const;
    void Step(TRuleState& State, std::optional<double> Value, std::vector<TAlertEvent>& Events) const;

    platform::TClock& FClock;
    std::vector<TRuleState> FStates;  // one per kind, in the order set
};

}  // namespace harrowmark::app
