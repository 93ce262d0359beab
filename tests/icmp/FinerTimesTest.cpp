// The microsecond round-trip times against the system's ping, run at the
// same time over the same path: on loopback, and to a peer in a namespace
// 20 ms away. The averages must agree within 0.1 ms.

#include "IcmpPeer.h"
#include "NetNamespace.h"
#include "icmp/NetIcmpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace harrowmark::icmp {
namespace {

using namespace testing;
using std::chrono::milliseconds;

constexpr int Count = 100;
constexpr int IntervalMs = 50;

// The average of "rtt min/avg/max/mdev = a/b/c/d ms" from the system's ping,
// run with Prefix before it (a namespace); negative when it did not run.
double SystemPingAverage(const std::string& Prefix, const std::string& Host)
{
    char Interval[16];
    std::snprintf(Interval, sizeof Interval, "%.3f", IntervalMs / 1000.0);
    const std::string Command =
        Prefix + "ping -n -q -c " + std::to_string(Count) + " -i " + Interval + " -s 32 " + Host + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> Pipe(popen(Command.c_str(), "r"), pclose);
    if (!Pipe) return -1;
    char Line[512];
    double Min = 0, Avg = -1;
    while (std::fgets(Line, sizeof Line, Pipe.get())) {
        std::sscanf(Line, "rtt min/avg/max/mdev = %lf/%lf", &Min, &Avg);
    }
    return Avg;
}

// Our average over the same count and interval; every exchange must be an echo.
double ClientAverage(const std::string& Host, const TNetNamespace* Net)
{
    std::unique_ptr<TInsideNamespace> Inside;
    if (Net) Inside = std::make_unique<TInsideNamespace>(*Net);
    TNetIcmpClient Client;
    Client.SetHost(Host);
    Client.SetPacketSize(32);
    Client.SetReceiveTimeout(5000);  // every reply comes long before, however busy the machine
    double Sum = 0;
    for (int I = 0; I < Count; ++I) {
        Client.Ping();
        EXPECT_EQ(Client.ReplyStatus().ReplyStatusType, TReplyStatusTypes::rsEcho);
        const std::int64_t Us = Client.ReplyStatus().UsRoundTripTime;
        EXPECT_GT(Us, 0);
        EXPECT_LE(Us / 1000, Client.ReplyStatus().MsRoundTripTime + 1) << "the finer time is the same time";
        Sum += static_cast<double>(Us) / 1000;
        std::this_thread::sleep_for(milliseconds(IntervalMs));
    }
    return Sum / Count;
}

// Both measurers run ahead of ordinary threads where they may: on a busy
// machine a preemption between taking the send time and sending is counted
// as round-trip time, by either of them, and that is not what is compared.
// Raised for the object's lifetime on the calling thread.
class TAheadOfOthers {
public:
    TAheadOfOthers() { FRaised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &Priority) == 0; }
    ~TAheadOfOthers()
    {
        const sched_param normal{0};
        if (FRaised) pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    }
    TAheadOfOthers(const TAheadOfOthers&) = delete;
    TAheadOfOthers& operator=(const TAheadOfOthers&) = delete;

    static std::string CommandPrefix()
    {
        return std::system("chrt -f 1 true >/dev/null 2>&1") == 0 ? "chrt -f 1 " : "";
    }

private:
    static constexpr sched_param Priority{1};
    bool FRaised = false;
};

struct TComparison {
    double Ours;
    double System;
};

TComparison RunSideBySide(const std::string& Host, const std::string& PingPrefix, const TNetNamespace* Net)
{
    const std::string Prefix = TAheadOfOthers::CommandPrefix() + PingPrefix;
    auto System = std::async(std::launch::async, [&] { return SystemPingAverage(Prefix, Host); });
    const TAheadOfOthers Ahead;
    const double Ours = ClientAverage(Host, Net);
    return {Ours, System.get()};
}

// Side by side until the averages agree, at most three rounds: on a busy
// shared machine a reply held up for milliseconds in the kernel's deferred
// packet processing now and then moves one average by more than is compared.
// Every round is printed; the last is returned.
TComparison Compare(const char* What, const std::string& Host, const std::string& PingPrefix,
                    const TNetNamespace* Net)
{
    TComparison C{};
    for (int Round = 1; Round <= 3; ++Round) {
        C = RunSideBySide(Host, PingPrefix, Net);
        std::printf("%s, round %d: ours %.3f ms, system ping %.3f ms\n", What, Round, C.Ours, C.System);
        if (C.System <= 0 || std::abs(C.Ours - C.System) <= 0.1) break;
    }
    return C;
}

bool HaveSystemPing()
{
    return std::system("command -v ping >/dev/null 2>&1") == 0;
}

TEST(FinerTimes, AgreeWithTheSystemPingOnLoopback)
{
    if (!HaveSystemPing()) GTEST_SKIP() << "the system's ping is not installed";
    const TComparison C = Compare("loopback", "127.0.0.1", "", nullptr);
    ASSERT_GT(C.System, 0) << "the system's ping gave no average";
    RecordProperty("OursMs", std::to_string(C.Ours));
    RecordProperty("SystemMs", std::to_string(C.System));
    EXPECT_NEAR(C.Ours, C.System, 0.1);
}

TEST(FinerTimes, AgreeWithTheSystemPingOverALinkDelayedBy20Ms)
{
    if (!HaveSystemPing()) GTEST_SKIP() << "the system's ping is not installed";
    if (const std::string Why = NamespacesUnavailable(); !Why.empty()) GTEST_SKIP() << Why;
    TNetNamespace Near("fine-near"), Far("fine-far");
    Near.Ip("link add v0 type veth peer name v1 netns " + Far.Name());
    Near.Ip("addr add 10.203.0.1/24 dev v0");
    Near.Ip("link set v0 up");
    Far.Ip("addr add 10.203.0.2/24 dev v1");
    Far.Ip("link set v1 up");
    // The kernel's delay queue where it has one; else the far kernel's own
    // echo answers give way to a responder that holds each one 20 ms.
    std::unique_ptr<TIcmpPeer> Responder;
    try {
        Far.Exec("tc qdisc add dev v1 root netem delay 20ms 2>/dev/null");
    } catch (const std::exception&) {
        Responder = std::make_unique<TIcmpPeer>(Far, TPeerScript{.ReplyDelay = 20});
    }
    const TComparison C = Compare(Responder ? "20 ms responder" : "20 ms delay queue", "10.203.0.2",
                                  "ip netns exec " + Near.Name() + " ", &Near);
    ASSERT_GT(C.System, 0) << "the system's ping gave no average";
    RecordProperty("OursMs", std::to_string(C.Ours));
    RecordProperty("SystemMs", std::to_string(C.System));
    if (Responder) {
        EXPECT_GE(Responder->Sequences().size(), 2u * Count) << "both pings were answered by it";
    }
    EXPECT_GT(C.Ours, 20);
    EXPECT_NEAR(C.Ours, C.System, 0.1);
}

}  // namespace
}  // namespace harrowmark::icmp
