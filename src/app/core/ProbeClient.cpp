#include "app/core/ProbeClient.h"

#include "app/core/TcpTarget.h"

namespace harrowmark::app {

TProbeClient::TProbeClient()
{
    for (TEchoClient* inner : {static_cast<TEchoClient*>(&FEcho), static_cast<TEchoClient*>(&FTcp)}) {
        inner->OnReply = [this](TEchoClient&, const icmp::TReplyStatus& Status) {
            if (OnReply) OnReply(*this, Status);
        };
        inner->OnStatus = [this](TEchoClient&, int Status, const std::string& Text) {
            if (OnStatus) OnStatus(*this, Status, Text);
        };
    }
}

void TProbeClient::SetHost(const std::string& Host)
{
    FEcho.SetHost(Host);
    FTcp.SetHost(Host);
}

void TProbeClient::SetReceiveTimeout(std::int32_t Milliseconds)
{
    FEcho.SetReceiveTimeout(Milliseconds);
    FTcp.SetReceiveTimeout(Milliseconds);
}

void TProbeClient::SetPacketSize(std::int32_t Bytes)
{
    FEcho.SetPacketSize(Bytes);
}

void TProbeClient::SetAddressFamily(TAddressFamily Family)
{
    FEcho.SetAddressFamily(Family);
    FTcp.SetAddressFamily(Family);
}

void TProbeClient::Ping(const std::string& ABuffer, std::uint16_t SequenceID)
{
    if (IsTcpTarget(Host())) FTcp.Ping(ABuffer, SequenceID);
    else FEcho.Ping(ABuffer, SequenceID);
}

}  // namespace harrowmark::app
