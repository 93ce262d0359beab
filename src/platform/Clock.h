#pragma once
// Time services of the operating system: the 32-bit millisecond tick counter
// that round-trip times and lock retries are measured with, and sleeping.
// Behind an interface so tests can drive time by hand.

#include <cstdint>

namespace harrowmark::platform {

class TClock {
public:
    virtual ~TClock() = default;

    // Milliseconds from an arbitrary origin; wraps after 2^32 ms (49.7 days).
    virtual std::uint32_t TickCount() = 0;

    virtual void Sleep(std::uint32_t milliseconds) = 0;

    // Finer readings for round-trip times. Monotonic: nanoseconds on the
    // tick counter's clock, without the wrap. RealTime: nanoseconds of the
    // wall clock the kernel stamps received datagrams with; 0 where there is
    // none, so that no kernel stamp is ever compared with it.
    virtual std::int64_t MonotonicNs() { return static_cast<std::int64_t>(TickCount()) * 1000000; }
    virtual std::int64_t RealTimeNs() { return 0; }
};

// The process-wide monotonic clock (CLOCK_MONOTONIC on POSIX).
TClock& SystemClock();

// Milliseconds from `older` to `newer`, allowing for one wrap of the counter.
constexpr std::uint32_t ElapsedTicks(std::uint32_t older, std::uint32_t newer)
{
    return newer - older;  // unsigned arithmetic absorbs one wrap
}

}  // namespace harrowmark::platform
