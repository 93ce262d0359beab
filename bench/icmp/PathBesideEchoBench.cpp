// Echo round trips to 127.0.0.1 with and without the path prober running on
// a thread of its own to the same host: the path view must not disturb the
// monitor's timing. Arg 0: no prober; 1: a round a second, as the window's
// Path page runs it; 2: rounds back to back. The median and 90th percentile
// round trip (kernel-stamped microseconds) are reported as counters. Needs
// raw sockets (root) or the system's ICMP datagram sockets.

#include "icmp/NetIcmpClient.h"
#include "icmp/PathProber.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace harrowmark::icmp {
namespace {

double Percentile(std::vector<std::int64_t> Values, double Share)
{
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    return static_cast<double>(Values[static_cast<std::size_t>(Share * static_cast<double>(Values.size() - 1))]);
}

void BM_EchoBesidePathProber(benchmark::State& State)
{
    std::atomic<bool> stop = false;
    std::thread prober;
    if (State.range(0) > 0) {
        prober = std::thread([&stop, pause = State.range(0) == 1 ? 1000 : 0] {
            TPathProber path;
            path.SetHost("127.0.0.1", Net_IPv4);
            path.SetTimeout(1000);
            try {
                while (!stop) {
                    path.Round();
                    for (int waited = 0; waited < pause && !stop; waited += 10) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
            } catch (const std::exception&) {
                // The echo client meets the same refusal and reports it.
            }
        });
    }
    TNetIcmpClient echo;
    echo.SetHost("127.0.0.1");
    echo.SetReceiveTimeout(1000);
    echo.SetPacketSize(32);
    std::vector<std::int64_t> times;
    try {
        for (auto _ : State) {
            echo.Ping();
            times.push_back(echo.ReplyStatus().UsRoundTripTime);
        }
    } catch (const std::exception& Error) {
        State.SkipWithError(Error.what());
    }
    stop = true;
    if (prober.joinable()) prober.join();
    State.counters["median_us"] = Percentile(times, 0.5);
    State.counters["p90_us"] = Percentile(times, 0.9);
}
BENCHMARK(BM_EchoBesidePathProber)->Arg(0)->Arg(1)->Arg(2)->Iterations(2000)->UseRealTime();

}  // namespace
}  // namespace harrowmark::icmp
