#include "app/runtime/QtIntervalTimer.h"

namespace harrowmark::app {

TQtIntervalTimer::TQtIntervalTimer()
{
    // Precise, because a round-trip graph with 1000 ms ticks should not drift
    // by the coarse timer's 5% slack.
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (OnTimer) OnTimer();
    });
}

void TQtIntervalTimer::SetInterval(std::int32_t Milliseconds)
{
    if (Milliseconds == FInterval) return;  // keeps the running rhythm
    FInterval = Milliseconds;
    Restart();
}

void TQtIntervalTimer::SetEnabled(bool Enabled)
{
    if (Enabled == FEnabled) return;
    FEnabled = Enabled;
    Restart();
}

void TQtIntervalTimer::Restart()
{
    // A QTimer with interval 0 fires on every pass of the event loop; an
    // interval timer with 0 (an emptied box) must not tick at all.
    if (FEnabled && FInterval > 0) {
        FTimer.start(FInterval);
    } else {
        FTimer.stop();
    }
}

}  // namespace harrowmark::app
