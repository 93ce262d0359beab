#pragma once
// Keeps the user interface responsive while a socket wait blocks: the wait is
// cut into slices of IdleTimeOut ms, and after each slice that found nothing
// to read the ProcessMessages hook runs the window's pending messages.
//
// One instance per application. Constructing one makes it the instance that
// socket waits consult (the previous one comes back when it is destroyed);
// it takes part only in waits running on the thread that constructed it.
// Not thread-safe: configure it on that thread.

#include <cstdint>
#include <functional>
#include <thread>

namespace harrowmark::icmp {

class TNetAntiFreeze {
public:
    // Runs pending window messages: all of them when AllPending is true,
    // otherwise at most one. May run any window handler (which must not use
    // the socket being waited on).
    using TProcessMessages = std::function<void(bool AllPending)>;

    TNetAntiFreeze();
    ~TNetAntiFreeze();
    TNetAntiFreeze(const TNetAntiFreeze&) = delete;
    TNetAntiFreeze& operator=(const TNetAntiFreeze&) = delete;

    bool Active = true;
    bool ApplicationHasPriority = true;  // process all pending messages, not one
    std::int32_t IdleTimeOut = 250;      // ms per wait slice
    bool OnlyWhenIdle = true;            // process only after slices that found nothing
    TProcessMessages ProcessMessages;

    // The instance that waits on the calling thread consult, or nullptr when
    // there is none, it is inactive, or the caller is not its thread.
    static TNetAntiFreeze* ForCurrentThread();

    // Called after one wait slice; Readable tells whether it found data.
    void AfterSlice(bool Readable);

private:
    std::thread::id FOwnerThread;
    TNetAntiFreeze* FPrevious;
};

}  // namespace harrowmark::icmp
