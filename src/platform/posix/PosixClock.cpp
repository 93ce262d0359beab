/*
 * Implements the clock interface on the POSIX clocks: intervals and ticks come from
 * CLOCK_MONOTONIC, which setting the wall clock does not move, and real time from CLOCK_REALTIME.
 * SystemClock hands out one shared instance.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace harrowmark::platform {
namespace {

std::int64_t Nanoseconds(clockid_t Id)
{
    timespec now{};
    clock_gettime(Id, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class TPosixClock final : public TClock {
public:
    std::int64_t MonotonicNs() override { return Nanoseconds(CLOCK_MONOTONIC); }
    std::int64_t RealTimeNs() override { return Nanoseconds(CLOCK_REALTIME); }

    std::uint32_t TickCount() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Part milliseconds are cut off: 5 s and 999999999 ns give 5999.
        const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
        return static_cast<std::uint32_t>(ms);  // low 32 bits, as the counter wraps
    }

    void Sleep(std::uint32_t milliseconds) override
    {
        timespec left{static_cast<time_t>(milliseconds / 1000),
                      static_cast<long>(milliseconds % 1000) * 1000000L};
        // An interrupted nanosleep writes the unslept time into left, so the next turn sleeps just
        // the rest.
        while (nanosleep(&left, &left) == -1 && errno == EINTR) {
        }
    }
};

}  // namespace

TClock& SystemClock()
{
    static TPosixClock clock;
    return clock;
}

}  // namespace harrowmark::platform
