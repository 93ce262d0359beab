#include "icmp/PathProber.h"

#include "icmp/Checksum.h"
#include "icmp/EchoRequest.h"
#include "icmp/PathAnswer.h"
#include "platform/net/Net.h"

#include <algorithm>

namespace harrowmark::icmp {
namespace {

constexpr int ProtocolIcmp = 1;
constexpr int ProtocolIcmp6 = 58;
constexpr std::int32_t ProbePayload = 20;
constexpr std::size_t ReceiveRoom = 65536;

bool AllAnswered(const auto& Probes, std::optional<std::size_t> HostAt)
{
    const std::size_t needed = HostAt ? *HostAt + 1 : Probes.size();
    return std::all_of(Probes.begin(), Probes.begin() + static_cast<std::ptrdiff_t>(needed),
                       [](const auto& Probe) { return Probe.RoundTripUs.has_value(); });
}

}  // namespace

TPathProber::TPathProber(platform::TSocketLayer& Sockets, platform::TClock& Clock)
    : FClock(Clock),
      FSocket(Sockets),
      // Not the echo client's identifier (the low 16 bits of the process id),
      // so neither takes the other's answers on a raw socket.
      FIdentifier(static_cast<std::uint16_t>(Sockets.ProcessId() ^ 0xA55A))
{
}

void TPathProber::SetHost(const std::string& Address, TNetIPVersion Version)
{
    FSocket.CloseSocket();
    FSocket.SetIPVersion(Version);
    FHost = Address;
    FHops.clear();
    FHostHop.reset();
    FRoute = TRouteTracker();
}

std::optional<TRouteChange> TPathProber::Round()
{
    if (!FSocket.HandleAllocated()) {
        FSocket.AllocateSocket(FSocket.IPVersion() == Net_IPv4 ? ProtocolIcmp : ProtocolIcmp6);
    }
    const std::size_t count = FHostHop ? *FHostHop + 1 : static_cast<std::size_t>(std::max(FMaxHops, 1));
    std::vector<TProbe> probes(count);
    const std::uint16_t first = FNextSequence;
    FNextSequence = static_cast<std::uint16_t>(FNextSequence + count);
    SendProbes(probes, first);
    std::optional<std::size_t> hostAt;
    CollectAnswers(probes, first, hostAt);
    TPathRound round;
    round.HostHop = hostAt;
    for (const TProbe& probe : probes) round.Answers.push_back(probe.From);
    auto change = FRoute.Observe(round);
    if (change) {
        // The figures of the hops from the first one that differs were
        // another route's.
        std::size_t same = 0;
        while (same < change->Before.size() && same < change->After.size() && change->Before[same] == change->After[same]) {
            ++same;
        }
        if (same < FHops.size()) FHops.resize(same);
    }
    Record(probes, hostAt);
    return change;
}

void TPathProber::SendProbes(std::vector<TProbe>& Probes, std::uint16_t FirstSequence)
{
    const bool v4 = FSocket.IPVersion() == Net_IPv4;
    TNetBytes request;
    for (std::size_t i = 0; i < Probes.size(); ++i) {
        FSocket.SetSockOpt(v4 ? platform::TSocketOption::IpTimeToLive : platform::TSocketOption::Ipv6UnicastHops,
                           static_cast<std::int32_t>(i + 1));
        ComposeEchoRequest({FSocket.IPVersion(), FIdentifier, static_cast<std::uint16_t>(FirstSequence + i), FClock.TickCount(), ProbePayload, {}},
                           request);
        WriteChecksum(request, FSocket.IPVersion());
        Probes[i].SentNs = FClock.MonotonicNs();
        try {
            FSocket.Sockets().SendTo(FSocket.Handle(), FHost, 0, FSocket.IPVersion(), request);
        } catch (const platform::ENetSocketError&) {
            // A datagram socket reports an ICMP error about an earlier probe
            // (a Time Exceeded) once, on the next send, which it refuses;
            // the error itself waits on the error queue for the receive. A
            // failure that is the send's own fails again.
            Probes[i].SentNs = FClock.MonotonicNs();
            FSocket.Sockets().SendTo(FSocket.Handle(), FHost, 0, FSocket.IPVersion(), request);
        }
    }
}

void TPathProber::CollectAnswers(std::vector<TProbe>& Probes, std::uint16_t FirstSequence,
                                 std::optional<std::size_t>& HostAt)
{
    const std::int64_t deadline = FClock.MonotonicNs() + std::int64_t{FTimeout} * 1000000;
    FReceive.assign(ReceiveRoom, 0);
    while (!AllAnswered(Probes, HostAt)) {
        const std::int64_t left = deadline - FClock.MonotonicNs();
        if (left <= 0) return;
        const auto waitMs = static_cast<std::int32_t>((left + 999999) / 1000000);
        if (FSocket.Sockets().WaitReadable(FSocket.Handle(), waitMs)) {
            ReceiveOne(Probes, FirstSequence, HostAt);
        }
    }
}

bool TPathProber::ReceiveOne(std::vector<TProbe>& Probes, std::uint16_t FirstSequence,
                             std::optional<std::size_t>& HostAt)
{
    platform::TPacketInfo info;
    std::size_t got = 0;
    try {
        got = FSocket.Sockets().ReceiveFrom(FSocket.Handle(), FReceive, info);
    } catch (const platform::ENetMessageTooLong&) {
        return false;  // no probe's answer is that long
    }
    const std::int64_t now = FClock.MonotonicNs();
    const auto answer = FSocket.IPVersion() == Net_IPv4
                            ? MatchPathAnswerIPv4(FReceive, got, FIdentifier)
                            : MatchPathAnswerIPv6(FReceive, got, info.SourceIP, FIdentifier);
    if (!answer) return false;
    const auto index = static_cast<std::uint16_t>(answer->Sequence - FirstSequence);
    if (index >= Probes.size() || Probes[index].RoundTripUs) return false;
    TProbe& probe = Probes[index];
    probe.RoundTripUs = (now - probe.SentNs) / 1000;
    probe.From = answer->From;
    if (answer->Kind != TPathAnswerKind::TimeExceeded && (!HostAt || index < *HostAt)) HostAt = index;
    return true;
}

void TPathProber::Record(const std::vector<TProbe>& Probes, std::optional<std::size_t> HostAt)
{
    const std::size_t rows = HostAt ? *HostAt + 1 : Probes.size();
    FHops.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        FHops[i].Statistics.ProbeSent();
        FHops[i].Recent.push_back(Probes[i].RoundTripUs);
        if (FHops[i].Recent.size() > TPathHop::RecentRounds) FHops[i].Recent.pop_front();
        if (Probes[i].RoundTripUs) {
            FHops[i].Statistics.Answered(*Probes[i].RoundTripUs);
            FHops[i].Address = *Probes[i].From;
        }
    }
    // The host not reached at its distance: the route grew, or the host's
    // answer was lost; the next round looks as far as it may again.
    FHostHop = HostAt ? HostAt : (FHostHop && !Probes.empty() && Probes.back().RoundTripUs ? std::nullopt : FHostHop);
}

}  // namespace harrowmark::icmp
