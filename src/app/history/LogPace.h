#pragma once
// Tells a gap in a log (the monitor was not running) from the log's own
// pace: a step from one outcome to the next is a gap when it is longer than
// GapMs and more than three times the step before it (the first step, with
// none before it, by GapMs alone). So a log kept at a probe every ten
// minutes has no gap between its probes, and after a change of pace the
// first step at the new pace is the only one in doubt. Pure; one log.

namespace harrowmark::app {

class TLogPace {
public:
    explicit TLogPace(double GapMs) : FGapMs(GapMs) {}

    // The log's stamps, in order: true when the step to Stamp is a gap.
    bool Next(double Stamp)
    {
        const double Step = Stamp - FLast;
        const bool Gap = FSteps > 0 && Step > FGapMs && (FSteps == 1 || Step > 3 * FStep);
        if (FSteps > 0) FStep = Step;
        FSteps += FSteps < 2;
        FLast = Stamp;
        return Gap;
    }

private:
    double FGapMs;
    double FLast = 0;
    double FStep = 0;  // the step before, once FSteps is 2
    int FSteps = 0;    // 0: no stamp yet, 1: one, 2: a step seen
};

}  // namespace harrowmark::app
