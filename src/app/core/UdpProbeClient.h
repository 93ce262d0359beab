#pragma once
// TEchoClient for UDP probes ("udp://HOST:PORT"): each Ping sends the DNS
// query of DnsQuery.h, its identifier the sequence number, to the target's
// port and waits for the answer to it. Outcomes, by status word: "UdpReply"
// (a response with the query's identifier; counted as received),
// "UdpRefused" (an ICMP port unreachable: nothing listens; counted apart as
// refused), "UdpTimeOut" (nothing came back within the timeout),
// "UdpBadReply" (only datagrams that are no answer to a DNS query came back
// until the timeout), "UdpUnreachable"; the last four count as lost. Late
// answers to earlier queries are passed over. The log table cuts
// "UdpBadReply" to "UdpBadRepl" and "UdpUnreachable" to "UdpUnreach". Not
// thread-safe.

#include "app/core/PortProbeClient.h"

namespace harrowmark::app {

class TUdpProbeClient final : public TPortProbeClient {
private:
    TProbeResult Exchange(const TProbeTarget& Target, const TPingTarget& Peer, std::uint16_t Sequence,
                          const TSliceWait& Wait) override;
};

}  // namespace harrowmark::app
