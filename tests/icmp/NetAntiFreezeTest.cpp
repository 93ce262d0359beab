/*
 * Drives Readable against a fake socket layer and clock to pin down how a wait is cut into slices
 * while a TNetAntiFreeze serves the calling thread. The fake layer records the length of each wait
 * and the handler records each call, so the tests compare two lists and spend no real time
 * waiting.
 */
#include "FakeSockets.h"
#include "icmp/NetAntiFreeze.h"
#include "icmp/NetSocketHandle.h"
#include "platform/net/NetExceptions.h"

#include <gtest/gtest.h>

#include <thread>

namespace harrowmark::icmp {
namespace {

using namespace testing;

class AntiFreeze : public ::testing::Test {
protected:
    // The order matters: Sockets keeps a reference to Clock, and Binding is built on Sockets.
    TFakeClock Clock;
    TFakeSocketLayer Sockets{Clock};
    TNetSocketHandle Binding{Sockets};
    TNetAntiFreeze Freeze;
    std::vector<bool> Processed;  // AllPending of each call

    void SetUp() override
    {
        Binding.AllocateSocket(1);
        Freeze.ProcessMessages = [this](bool AllPending) { Processed.push_back(AllPending); };
    }
};

TEST_F(AntiFreeze, AWaitRunsInSlicesWithMessagesProcessedAfterEachIdleSlice)
{
    EXPECT_FALSE(Readable(Binding, 4000));
    // 4000 ms is 16 slices of 250; 600 ms below leaves a last slice of 100.
    EXPECT_EQ(Sockets.Waits, std::vector<std::int32_t>(16, 250));
    EXPECT_EQ(Processed, std::vector<bool>(16, true));

    Sockets.Waits.clear();
    EXPECT_FALSE(Readable(Binding, 600));
    EXPECT_EQ(Sockets.Waits, (std::vector<std::int32_t>{250, 250, 100}));
}

TEST_F(AntiFreeze, ASliceThatFindsDataEndsTheWait)
{
    Freeze.ApplicationHasPriority = false;
    Sockets.Deliver(600, TNetBytes{1});
    EXPECT_TRUE(Readable(Binding, 4000));
    // Data due at 600 ms falls in the third slice, after idle ones ending at 250 and 500.
    EXPECT_EQ(Sockets.Waits.size(), 3u);
    EXPECT_EQ(Processed, (std::vector<bool>{false, false}));  // at most one message each, none after the data

    Freeze.OnlyWhenIdle = false;
    Processed.clear();
    // The datagram was never read, so even an endless wait ends at once, yet messages are
    // processed once because OnlyWhenIdle is off.
    EXPECT_TRUE(Readable(Binding, -1));
    EXPECT_EQ(Processed.size(), 1u);
}

TEST_F(AntiFreeze, WithoutAnActiveInstanceOnThisThreadTheWaitIsOne)
{
    Freeze.Active = false;
    EXPECT_FALSE(Readable(Binding, 4000));
    EXPECT_EQ(Sockets.Waits, std::vector<std::int32_t>{4000});

    Freeze.Active = true;
    // Freeze is active again but was registered on the test's thread, so another thread waits in
    // one piece.
    std::thread([this] { EXPECT_FALSE(Readable(Binding, 1000)); }).join();
    EXPECT_EQ(Sockets.Waits, (std::vector<std::int32_t>{4000, 1000}));
    EXPECT_TRUE(Processed.empty());
}

TEST_F(AntiFreeze, AHandlerThatClosesTheSocketEndsTheWaitGracefully)
{
    Freeze.ProcessMessages = [this](bool) { Binding.CloseSocket(); };
    try {
        Readable(Binding, 4000);
        FAIL() << "no error";
    } catch (const platform::ENetConnClosedGracefully& e) {
        EXPECT_STREQ(e.what(), "Connection Closed Gracefully.");
    }
    EXPECT_EQ(Sockets.Waits.size(), 1u);
}

TEST(AntiFreezeRegistration, TheLatestInstanceServesAndThePreviousComesBack)
{
    EXPECT_EQ(TNetAntiFreeze::ForCurrentThread(), nullptr);
    TNetAntiFreeze outer;
    {
        TNetAntiFreeze inner;
        EXPECT_EQ(TNetAntiFreeze::ForCurrentThread(), &inner);
    }
    EXPECT_EQ(TNetAntiFreeze::ForCurrentThread(), &outer);
}

}  // namespace
}  // namespace harrowmark::icmp
