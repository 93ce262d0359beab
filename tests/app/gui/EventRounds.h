#pragma once
// Waiting in the window tests without counting on the machine's speed. A
// condition is given a minute: far more than any machine needs, used up
// only by a test that fails. What a change has queued is delivered round
// by round, never for a fixed time, which a busy machine may spend on a
// single round.

#include <QCoreApplication>

namespace harrowmark::app::test {

inline constexpr int PatienceMs = 60000;

// Delivers what a change has queued: posted events (layout requests,
// calls queued for the next pass of the event loop) and the window
// system's resizes and exposures. What one round's handlers queue goes out
// in the next; the rounds are enough for every cascade these windows start.
inline void DeliverQueuedEvents()
{
    for (int Round = 0; Round < 8; ++Round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace harrowmark::app::test
