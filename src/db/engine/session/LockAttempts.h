#pragma once
// Taking a byte-range lock the engine's way: the operating system never
// waits, so the engine tries, sleeps and tries again.
//
// Only "busy" (EAGAIN) is worth another try; any other failure (a descriptor
// that cannot take the lock, a range the system refuses) would fail the same
// way every time and ends the attempts at once. The retry counter is 32-bit,
// so every retry count a setting can hold is reachable, and the attempts also
// end once the monotonic clock shows that the retries' total wait has passed,
// so a sleep that oversleeps never stretches the whole wait.

#include <cstdint>
#include <functional>

namespace harrowmark::platform {
class TClock;
}

namespace cairn {

struct TLockAttempts {
    std::uint32_t Retries = 0;
    std::uint32_t WaitTime = 0;  // milliseconds slept before each retry
};

enum class TLockOutcome { Locked,
                          Busy,
                          Failed };

struct TLockResult {
    TLockOutcome Outcome = TLockOutcome::Locked;
    int Error = 0;  // the errno of a failure

    bool Locked() const { return Outcome == TLockOutcome::Locked; }
};

// Calls Attempt (0, EAGAIN when busy, or another errno) until it succeeds,
// fails for a reason other than busy, or the retries are used up.
TLockResult RetryLock(const TLockAttempts& Attempts, harrowmark::platform::TClock& Clock,
                      const std::function<int()>& Attempt);

}  // namespace cairn
