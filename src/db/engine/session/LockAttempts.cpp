/*
 * Repeats a lock attempt that does not wait itself, sleeping between tries, until it succeeds,
 * fails for good or runs out of retries or time.
 */
#include "db/engine/session/LockAttempts.h"

#include "platform/Platform.h"

#include <cerrno>

namespace cairn {

TLockResult RetryLock(const TLockAttempts& Attempts, harrowmark::platform::TClock& Clock,
                      const std::function<int()>& Attempt)
{
    namespace platform = harrowmark::platform;
    // Widened before multiplying, so large settings cannot overflow. 15 retries of 100 ms give
    // 1500 ms and at most 16 attempts. A wait of 0 gives budget 0, which turns the clock check off
    // and leaves the retry count alone to end the loop.
    const std::uint64_t budget = static_cast<std::uint64_t>(Attempts.Retries) * Attempts.WaitTime;
    const std::uint32_t start = Clock.TickCount();
    std::uint32_t retries = 0;
    for (;;) {
        const int error = Attempt();
        if (error == 0)
            return {TLockOutcome::Locked, 0};
        if (error != EAGAIN && error != EACCES)
            return {TLockOutcome::Failed, error};
        if (retries >= Attempts.Retries)
            return {TLockOutcome::Busy, error};
        if (budget > 0 && platform::ElapsedTicks(start, Clock.TickCount()) > budget)
            return {TLockOutcome::Busy, error};
        ++retries;
        if (Attempts.WaitTime > 0)
            Clock.Sleep(Attempts.WaitTime);
    }
}

}  // namespace cairn
