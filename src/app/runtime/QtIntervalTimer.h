#pragma once
// TIntervalTimer on a QTimer of the Qt event loop (desktop window and terminal
// front-end alike).

#include "app/core/IntervalTimer.h"

#include <QTimer>

namespace harrowmark::app {

class TQtIntervalTimer final : public TIntervalTimer {
public:
    TQtIntervalTimer();

    void SetInterval(std::int32_t Milliseconds) override;
    std::int32_t Interval() const override { return FInterval; }
    void SetEnabled(bool Enabled) override;
    bool Enabled() const override { return FEnabled; }

    // Milliseconds until the next tick, or -1 when none is due.
    int RemainingTime() const { return FTimer.remainingTime(); }

private:
    void Restart();

    QTimer FTimer;
    std::int32_t FInterval = 5000;
    bool FEnabled = false;
};

}  // namespace harrowmark::app
