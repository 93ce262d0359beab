#pragma once
// The application's keep-responsive component, connected to the Qt event
// loop: while the echo client waits for a reply, the window's pending events
// (repaints, Stop, a further tick) run after every idle slice of 250 ms.
//
// Construct one on the thread that runs the event loop, after the Qt
// application object, and keep it for the life of that loop.

#include "icmp/Icmp.h"

namespace harrowmark::app {

class TQtAntiFreeze {
public:
    TQtAntiFreeze();

    icmp::TNetAntiFreeze& NetAntiFreeze1() { return FAntiFreeze; }

private:
    icmp::TNetAntiFreeze FAntiFreeze;
};

}  // namespace harrowmark::app
