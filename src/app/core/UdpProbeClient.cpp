/*
 * Sends one DNS query over UDP per exchange and turns what came of it into a probe result, by way
 * of a table row chosen by the result's value.
 */
#include "app/core/UdpProbeClient.h"

#include "app/core/DnsQuery.h"

namespace harrowmark::app {
namespace {

using icmp::TReplyStatusTypes;

// By the ordinal of platform::TUdpExchangeResult.
constexpr TProbeOutcomeClass Classes[] = {
    {"UdpReply", TReplyStatusTypes::rsEcho, true, false},
    {"UdpRefused", TReplyStatusTypes::rsErrorUnreachable, true, true},
    {"UdpTimeOut", TReplyStatusTypes::rsTimeOut, false, false},
    {"UdpUnreachable", TReplyStatusTypes::rsErrorUnreachable, false, false},
    {"UdpBadReply", TReplyStatusTypes::rsError, true, false},
};

}  // namespace

TProbeResult TUdpProbeClient::Exchange(const TProbeTarget& Target, const TPingTarget& Peer, std::uint16_t Sequence,
                                       const TSliceWait& Wait)
{
    // The same Sequence goes into the query and into the judging of each datagram; with different
    // numbers the answer to this query could not be told from a late one.
    const platform::TUdpExchangeOutcome Outcome = platform::UdpExchange(
        Peer.Address, Target.Port, Peer.Version, DnsQuery(Sequence),
        [Sequence](const std::string& Datagram) { return JudgeDnsAnswer(Datagram, Sequence); }, Timeout(),
        Wait.AfterSlice, Wait.SliceMs);
    TProbeResult Result = ProbeResultOf(Classes[static_cast<std::size_t>(Outcome.Result)], Outcome.ElapsedNs);
    // ProbeResultOf is given only the class and the time, so the byte count is added here.
    Result.Bytes = Outcome.Bytes;
    return Result;
}

}  // namespace harrowmark::app
