// Echo round trips over a routed path: a client namespace, a router
// namespace that forwards (and decrements the time to live), and a host
// namespace, joined by veth pairs. Each round sends Count echoes, 10 ms
// apart, three ways from the client: the system's ping, the monitor's echo
// client alone, and the echo client beside the path prober (a round a
// second to the same host on a thread of its own). Reported over the rounds
// as min/median/max: the ratio of the echo client's median round trip to
// ping's (RatioMin/RatioMedian/RatioMax), and the prober's effect on the
// echo client's median (DeltaMin/DeltaMedian/DeltaMax, microseconds); the
// medians themselves as counters. Needs root (namespaces, raw sockets) and
// the system's ping.

#include "RoundRatios.h"
#include "icmp/NetIcmpClient.h"
#include "icmp/NetNamespace.h"
#include "icmp/PathProber.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace harrowmark::icmp {
namespace {

using testing::TInsideNamespace;
using testing::TNetNamespace;

constexpr int Count = 200;
constexpr const char* HostAddress = "10.202.2.2";

double Median(std::vector<double> Values)
{
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const std::size_t Half = Values.size() / 2;
    return Values.size() % 2 != 0 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2;
}

struct TRoutedPath {
    std::unique_ptr<TNetNamespace> Client, Router, Host;

    TRoutedPath()
        : Client(std::make_unique<TNetNamespace>("bench-client")),
          Router(std::make_unique<TNetNamespace>("bench-router")),
          Host(std::make_unique<TNetNamespace>("bench-host"))
    {
        testing::LinkNamespaces(*Client, "10.202.1.2/24", *Router, "10.202.1.1/24");
        testing::LinkNamespaces(*Router, "10.202.2.1/24", *Host, "10.202.2.2/24");
        Client->Ip("route add default via 10.202.1.1");
        Host->Ip("route add default via 10.202.2.1");
        Router->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward'");
        // The prober's Time Exceeded answers come from the router every round.
        Router->Exec("sh -c 'echo 0 > /proc/sys/net/ipv4/icmp_ratelimit'");
    }
};

// The system ping's round trips in microseconds, from its "time=" lines.
std::vector<double> PingTimes(const TNetNamespace& Client)
{
    const std::string Command = "ip netns exec " + Client.Name() + " ping -n -c " + std::to_string(Count) +
                                " -i 0.01 -s 32 " + HostAddress + " 2>/dev/null";
    std::vector<double> Times;
    FILE* Out = popen(Command.c_str(), "r");
    if (!Out) return Times;
    char Line[512];
    while (std::fgets(Line, sizeof Line, Out)) {
        if (const char* At = std::strstr(Line, "time=")) Times.push_back(std::atof(At + 5) * 1000);
    }
    pclose(Out);
    return Times;
}

// The echo client's round trips (kernel-stamped microseconds), 10 ms apart.
std::vector<double> EchoTimes(TNetIcmpClient& Echo)
{
    std::vector<double> Times;
    for (int I = 0; I < Count; ++I) {
        Echo.Ping();
        if (Echo.ReplyStatus().ReplyStatusType == TReplyStatusTypes::rsEcho) {
            Times.push_back(static_cast<double>(Echo.ReplyStatus().UsRoundTripTime));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Times;
}

void BM_EchoOverRoutedPath(benchmark::State& State)
{
    if (const std::string Why = testing::NamespacesUnavailable(); !Why.empty()) {
        State.SkipWithError(Why.c_str());
        return;
    }
    const TRoutedPath Path;
    TInsideNamespace Inside(*Path.Client);
    TNetIcmpClient Echo;
    Echo.SetHost(HostAddress);
    Echo.SetReceiveTimeout(1000);
    Echo.SetPacketSize(32);
    cairn::TRoundRatios Ratios, Deltas;
    std::vector<double> Ours, Theirs, Beside;
    try {
        for (auto _ : State) {
            const double Ping = Median(PingTimes(*Path.Client));
            const double Alone = Median(EchoTimes(Echo));
            std::atomic<bool> Stop = false;
            std::thread Prober([&Stop, &Path] {
                TInsideNamespace ProberInside(*Path.Client);
                TPathProber Prober;
                Prober.SetHost(HostAddress, Net_IPv4);
                Prober.SetTimeout(1000);
                while (!Stop) {
                    Prober.Round();
                    for (int Waited = 0; Waited < 1000 && !Stop; Waited += 10) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
            });
            const double WithProber = Median(EchoTimes(Echo));
            Stop = true;
            Prober.join();
            if (Ping <= 0 || Alone <= 0) {
                State.SkipWithError("no echo came back over the routed path");
                return;
            }
            Ratios.Add(Alone / Ping);
            Deltas.Add(WithProber - Alone);
            Ours.push_back(Alone);
            Theirs.push_back(Ping);
            Beside.push_back(WithProber);
        }
    } catch (const std::exception& Error) {
        State.SkipWithError(Error.what());
        return;
    }
    Ratios.Report(State, "echo client / ping median round trip over a router");
    State.counters["DeltaMin"] = Deltas.Min();
    State.counters["DeltaMedian"] = Deltas.Median();
    State.counters["DeltaMax"] = Deltas.Max();
    std::printf("echo client beside the path prober minus alone, median us: min/median/max %.1f/%.1f/%.1f\n",
                Deltas.Min(), Deltas.Median(), Deltas.Max());
    State.counters["echo_median_us"] = Median(Ours);
    State.counters["ping_median_us"] = Median(Theirs);
    State.counters["beside_prober_median_us"] = Median(Beside);
}
BENCHMARK(BM_EchoOverRoutedPath)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace harrowmark::icmp
