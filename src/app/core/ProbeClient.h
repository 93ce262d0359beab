#pragma once
// The client both front-ends monitor with: the echo client for a host, the
// TCP-connect probe for a "tcp://HOST:PORT" target, chosen by each Ping from
// the host text. Settings go to both; the events of either are raised as
// this client's. Not thread-safe.

#include "app/core/NetIcmpEchoClient.h"
#include "app/core/TcpProbeClient.h"

namespace harrowmark::app {

class TProbeClient final : public TEchoClient {
public:
    TProbeClient();
    TProbeClient(const TProbeClient&) = delete;
    TProbeClient& operator=(const TProbeClient&) = delete;

    void SetHost(const std::string& Host) override;
    std::string Host() const override { return FEcho.Host(); }
    void SetReceiveTimeout(std::int32_t Milliseconds) override;
    void SetPacketSize(std::int32_t Bytes) override;
    void Ping(const std::string& ABuffer, std::uint16_t SequenceID) override;
    void SetAddressFamily(TAddressFamily Family);

private:
    TNetIcmpEchoClient FEcho;
    TTcpProbeClient FTcp;
};

}  // namespace harrowmark::app
