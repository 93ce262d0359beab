#pragma once
// The client both front-ends monitor with: the echo client for a host, the
// TCP-connect, UDP or HTTP(S) probe for a "tcp://", "udp://", "http://" or
// "https://" target, chosen by each Ping from the host text. The HTTP probe
// needs the toolkit's network layer and is handed in by the front-end;
// without one an HTTP target fails each Ping with EProbeTargetError.
// Settings go to every client; the events of any are raised as this
// client's. Not thread-safe.

#include "app/core/NetIcmpEchoClient.h"
#include "app/core/PortProbeClient.h"
#include "app/core/TcpProbeClient.h"
#include "app/core/UdpProbeClient.h"

#include <memory>

namespace harrowmark::app {

class TProbeClient final : public TEchoClient {
public:
    explicit TProbeClient(std::unique_ptr<TPortProbeClient> Http = nullptr);
    TProbeClient(const TProbeClient&) = delete;
    TProbeClient& operator=(const TProbeClient&) = delete;

    void SetHost(const std::string& Host) override;
    std::string Host() const override { return FEcho.Host(); }
    void SetReceiveTimeout(std::int32_t Milliseconds) override;
    void SetPacketSize(std::int32_t Bytes) override;
    void Ping(const std::string& ABuffer, std::uint16_t SequenceID) override;
    void SetAddressFamily(TAddressFamily Family);

private:
    // Every client but the echo one.
    std::vector<TPortProbeClient*> Probes();

    TNetIcmpEchoClient FEcho;
    TTcpProbeClient FTcp;
    TUdpProbeClient FUdp;
    std::unique_ptr<TPortProbeClient> FHttp;
};

}  // namespace harrowmark::app
