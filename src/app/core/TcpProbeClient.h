#pragma once
// TEchoClient for TCP-connect probes ("tcp://HOST:PORT"): each Ping connects
// to the target's port and reports the time to the handshake's completion.
// Outcomes, by status word: "TcpOpen" (counted as received), "TcpRefused" (a
// reset: nothing listens; counted apart as refused), "TcpTimeOut" (no answer
// within the timeout), "TcpUnreachable"; the last three count as lost, each
// under its own word in memo and log (the log table cuts "TcpUnreachable" to
// "TcpUnreach", as it cuts "Unreachable"; History counts only the replies of
// each kind as replies). Not thread-safe.

#include "app/core/PortProbeClient.h"

namespace harrowmark::app {

class TTcpProbeClient final : public TPortProbeClient {
private:
    TProbeResult Exchange(const TProbeTarget& Target, const TPingTarget& Peer, std::uint16_t Sequence,
                          const TSliceWait& Wait) override;
};

}  // namespace harrowmark::app
