#pragma once
// TEchoClient on the real echo client, with the settings the main window
// gives it: timeout 4000 ms, payload 32 bytes, protocols 1 and 58. Before each
// exchange it resolves the host once, for the IP version and the address
// (HostFamily.h): IPv4 unless the host is IPv6 only or IPv6 was chosen.

#include "app/core/EchoClient.h"
#include "app/core/HostFamily.h"
#include "icmp/Icmp.h"

namespace harrowmark::app {

// The host the window offers before the operator types one.
inline constexpr const char* DefaultHost = "www.debian.org";

class TNetIcmpEchoClient final : public TEchoClient {
public:
    TNetIcmpEchoClient();

    void SetHost(const std::string& Host) override { FClient.SetHost(Host); }
    std::string Host() const override { return FClient.Host(); }
    void SetReceiveTimeout(std::int32_t Milliseconds) override { FClient.SetReceiveTimeout(Milliseconds); }
    void SetPacketSize(std::int32_t Bytes) override { FClient.SetPacketSize(Bytes); }
    void Ping(const std::string& ABuffer, std::uint16_t SequenceID) override;
    void SetAddressFamily(TAddressFamily Family) { FFamily = Family; }

    icmp::TNetIcmpClient& Client() { return FClient; }

private:
    icmp::TNetIcmpClient FClient;
    TAddressFamily FFamily = TAddressFamily::Any;
};

}  // namespace harrowmark::app
