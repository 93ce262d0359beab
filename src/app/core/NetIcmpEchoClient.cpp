#include "app/core/NetIcmpEchoClient.h"

namespace harrowmark::app {

TNetIcmpEchoClient::TNetIcmpEchoClient()
{
    FClient.SetReceiveTimeout(4000);
    FClient.SetPacketSize(32);
    FClient.SetProtocol(1);
    FClient.SetProtocolIPv6(58);
    FClient.SetIPVersion(icmp::Net_IPv4);
    FClient.SetHost(DefaultHost);
    FClient.OnReply = [this](icmp::TNetCustomIcmpClient&, const icmp::TReplyStatus& Status) {
        if (OnReply) OnReply(*this, Status);
    };
    FClient.OnStatus = [this](icmp::TNetCustomIcmpClient&, int Status, const std::string& Text) {
        if (OnStatus) OnStatus(*this, Status, Text);
    };
}

void TNetIcmpEchoClient::Ping(const std::string& ABuffer, std::uint16_t SequenceID)
{
    // One lookup a tick: the exchange is given the address it found.
    const TPingTarget Target = ResolvePingTarget(FClient.SocketHandle().Sockets(), FClient.Host(), FFamily);
    if (Target.Version != FClient.IPVersion()) {
        // A failed exchange may have left its socket open, and a socket
        // keeps its family: the next one is opened for the new version.
        FClient.SocketHandle().CloseSocket();
        FClient.SetIPVersion(Target.Version);
    }
    FClient.PingAddress(Target.Address, ABuffer, SequenceID);
}

}  // namespace harrowmark::app
