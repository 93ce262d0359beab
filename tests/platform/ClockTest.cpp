/*
 * Checks that tick differences survive a wrap of the counter and that a sleep moves it on.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace harrowmark::platform {
namespace {

TEST(ElapsedTicks, CountsAcrossOneWrapOfTheCounter)
{
    EXPECT_EQ(ElapsedTicks(100, 350), 250u);
    // 0x100 ticks up to the wrap plus 0x10 after it.
    EXPECT_EQ(ElapsedTicks(0xFFFFFF00u, 0x00000010u), 0x110u);
}

TEST(SystemClock, SleepAdvancesTheTickCounter)
{
    TClock& clock = SystemClock();
    const std::uint32_t before = clock.TickCount();
    clock.Sleep(20);
    EXPECT_GE(ElapsedTicks(before, clock.TickCount()), 20u);
}

}  // namespace
}  // namespace harrowmark::platform
