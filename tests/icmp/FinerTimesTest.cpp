// The microsecond round-trip times against the system's ping, run at the
// same time over the same path: on loopback, and to a peer in a namespace
// whose link adds 20 ms with the kernel's delay queue. The averages must
// agree within 0.1 ms.

#include "NetNamespace.h"
#include "icmp/NetIcmpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

namespace harrowmark::icmp {
namespace {

using namespace testing;
using std::chrono::milliseconds;

constexpr int Count = 40;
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
    Client.SetReceiveTimeout(1000);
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

struct TComparison {
    double Ours;
    double System;
};

TComparison RunSideBySide(const std::string& Host, const std::string& PingPrefix, const TNetNamespace* Net)
{
    auto System = std::async(std::launch::async, [&] { return SystemPingAverage(PingPrefix, Host); });
    const double Ours = ClientAverage(Host, Net);
    return {Ours, System.get()};
}

bool HaveSystemPing()
{
    return std::system("command -v ping >/dev/null 2>&1") == 0;
}

TEST(FinerTimes, AgreeWithTheSystemPingOnLoopback)
{
    if (!HaveSystemPing()) GTEST_SKIP() << "the system's ping is not installed";
    const TComparison C = RunSideBySide("127.0.0.1", "", nullptr);
    ASSERT_GT(C.System, 0) << "the system's ping gave no average";
    RecordProperty("OursMs", std::to_string(C.Ours));
    RecordProperty("SystemMs", std::to_string(C.System));
    std::printf("loopback: ours %.3f ms, system ping %.3f ms\n", C.Ours, C.System);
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
    try {
        Far.Exec("tc qdisc add dev v1 root netem delay 20ms 2>/dev/null");
    } catch (const std::exception&) {
        GTEST_SKIP() << "the kernel has no netem queue (sch_netem) to delay the link with";
    }
    const TComparison C = RunSideBySide("10.203.0.2", "ip netns exec " + Near.Name() + " ", &Near);
    ASSERT_GT(C.System, 0) << "the system's ping gave no average";
    std::printf("delayed link: ours %.3f ms, system ping %.3f ms\n", C.Ours, C.System);
    EXPECT_GT(C.Ours, 20);
    EXPECT_NEAR(C.Ours, C.System, 0.1);
}

}  // namespace
}  // namespace harrowmark::icmp
