#pragma once
// The interval timer the controller owns (Timer1), behind an interface so the
// controller runs on any event loop and tests drive ticks by hand.
//
// Contract of every implementation:
// - SetInterval with a value different from the current one restarts the
//   countdown of an enabled timer, so the next tick comes one full new
//   interval later; the same value changes nothing.
// - SetEnabled(true) on an enabled timer keeps its rhythm.
// - An interval of 0 or below never ticks, though the timer stays enabled.
// - OnTimer runs on the user-interface thread; it may run again while an
//   earlier call is still inside the event loop (a nested message pump).

#include <cstdint>
#include <functional>

namespace harrowmark::app {

class TIntervalTimer {
public:
    virtual ~TIntervalTimer() = default;

    virtual void SetInterval(std::int32_t Milliseconds) = 0;
    virtual std::int32_t Interval() const = 0;
    virtual void SetEnabled(bool Enabled) = 0;
    virtual bool Enabled() const = 0;

    std::function<void()> OnTimer;
};

}  // namespace harrowmark::app
