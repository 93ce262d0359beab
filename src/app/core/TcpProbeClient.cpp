/*
 * Makes one TCP connection attempt per exchange and turns its result and elapsed time into a probe
 * result by way of a table of status words and flags.
 */
#include "app/core/TcpProbeClient.h"

#include "platform/net/Net.h"

namespace harrowmark::app {
namespace {

using icmp::TReplyStatusTypes;

// By the ordinal of platform::TTcpConnectResult.
constexpr TProbeOutcomeClass Classes[] = {
    {"TcpOpen", TReplyStatusTypes::rsEcho, true, false},
    {"TcpRefused", TReplyStatusTypes::rsErrorUnreachable, true, true},
    {"TcpTimeOut", TReplyStatusTypes::rsTimeOut, false, false},
    {"TcpUnreachable", TReplyStatusTypes::rsErrorUnreachable, false, false},
};

}  // namespace

TProbeResult TTcpProbeClient::Exchange(const TProbeTarget& Target, const TPingTarget& Peer, std::uint16_t,
                                       const TSliceWait& Wait)
{
    const platform::TTcpConnectOutcome Outcome =
        platform::TcpConnect(Peer.Address, Target.Port, Peer.Version, Timeout(), Wait.AfterSlice, Wait.SliceMs);
    // A new connect result needs its own row in Classes at the same position; value 1, for
    // instance, picks TcpRefused.
    return ProbeResultOf(Classes[static_cast<std::size_t>(Outcome.Result)], Outcome.ElapsedNs);
}

}  // namespace harrowmark::app
