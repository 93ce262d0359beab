#pragma once
// The path prober: rounds of echo requests to a host with times to live 1,
// 2, ... up to the host's distance (or MaxHops while it is unknown), over a
// socket of its own, so the echo client's exchange, socket and identifier are
// never shared. Where raw sockets are refused the socket layer's ICMP
// datagram socket serves, as for the echo client; the kernel then owns the
// identifier.
//
// Each round sends every probe at once and waits up to Timeout after the
// last for the Time Exceeded messages of the routers and the host's reply;
// answers to earlier rounds count as lost. Probe sequence numbers run on
// across rounds, so a late answer never passes for a current one.
// Invariants: Hops() has one row per time to live from 1, none beyond the
// host once it answered; every row's figures count the rounds since the row
// appeared or, after a route change, since the change (the rows from the
// first hop that differs start afresh). Synchronous, used from one thread; the socket layer and the
// clock must outlive it. Socket failures leave Round() as the exceptions of
// the socket layer.

#include "icmp/HopStatistics.h"
#include "icmp/NetBytes.h"
#include "icmp/NetSocketHandle.h"
#include "icmp/RouteTracker.h"
#include "platform/Platform.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace harrowmark::icmp {

struct TPathHop {
    std::string Address;  // the last address that answered; empty: none yet
    THopStatistics Statistics;
    // The round-trip times of the last RecentRounds rounds in microseconds,
    // oldest first; none for a probe that was lost.
    std::deque<std::optional<std::int64_t>> Recent;
    static constexpr std::size_t RecentRounds = 60;
};

class TPathProber {
public:
    explicit TPathProber(platform::TSocketLayer& Sockets = platform::SystemSocketLayer(),
                         platform::TClock& Clock = platform::SystemClock());

    // Address is an address text of Version (resolved by the caller).
    void SetHost(const std::string& Address, TNetIPVersion Version);
    void SetMaxHops(std::int32_t Value) noexcept { FMaxHops = Value; }
    void SetTimeout(std::int32_t Milliseconds) noexcept { FTimeout = Milliseconds; }

    // One round; the change of route it showed, if any.
    std::optional<TRouteChange> Round();

    const std::vector<TPathHop>& Hops() const noexcept { return FHops; }
    // The time to live less one at which the host answered last.
    std::optional<std::size_t> HostHop() const noexcept { return FHostHop; }
    std::uint16_t Identifier() const noexcept { return FIdentifier; }

private:
    struct TProbe {
        std::int64_t SentNs = 0;
        std::optional<std::int64_t> RoundTripUs;
        std::optional<std::string> From;
    };

    platform::TClock& FClock;
    TNetSocketHandle FSocket;
    std::string FHost;
    std::uint16_t FIdentifier;
    std::uint16_t FNextSequence = 1;
    std::int32_t FMaxHops = 30;
    std::int32_t FTimeout = 1000;
    std::vector<TPathHop> FHops;
    std::optional<std::size_t> FHostHop;
    TRouteTracker FRoute;
    TNetBytes FReceive;

    void SendProbes(std::vector<TProbe>& Probes, std::uint16_t FirstSequence);
    void CollectAnswers(std::vector<TProbe>& Probes, std::uint16_t FirstSequence, std::optional<std::size_t>& HostAt);
    bool ReceiveOne(std::vector<TProbe>& Probes, std::uint16_t FirstSequence, std::optional<std::size_t>& HostAt);
    void Record(const std::vector<TProbe>& Probes, std::optional<std::size_t> HostAt);
};

}  // namespace harrowmark::icmp
