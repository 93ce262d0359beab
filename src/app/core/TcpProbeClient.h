#pragma once
// TEchoClient for TCP-connect probes: each Ping connects to the target's port
// and reports the time to the handshake's completion. Outcomes, by status
// word: "TcpOpen" (counted as received), "TcpRefused" (a reset: nothing
// listens), "TcpTimeOut" (no answer within the timeout), "TcpUnreachable";
// the last three count as lost, each under its own word in memo and log
// (the log table cuts "TcpUnreachable" to "TcpUnreach", as it cuts
// "Unreachable"; History counts only "TcpOpen" and "Echo" as replies).
// The host is the target text ("tcp://HOST:PORT"); a text that is no target
// fails each Ping with its ETcpTargetError. Not thread-safe.

#include "app/core/EchoClient.h"
#include "app/core/HostFamily.h"

namespace harrowmark::app {

class TTcpProbeClient final : public TEchoClient {
public:
    void SetHost(const std::string& Host) override { FHost = Host; }
    std::string Host() const override { return FHost; }
    void SetReceiveTimeout(std::int32_t Milliseconds) override { FTimeout = Milliseconds; }
    void SetPacketSize(std::int32_t) override {}
    void Ping(const std::string& ABuffer, std::uint16_t SequenceID) override;
    void SetAddressFamily(TAddressFamily Family) { FFamily = Family; }

private:
    std::string FHost;
    std::int32_t FTimeout = 4000;
    TAddressFamily FFamily = TAddressFamily::Any;
    std::uint16_t FSequence = 0;
    icmp::TReplyStatus FStatus;
};

}  // namespace harrowmark::app
