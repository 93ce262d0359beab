/*
 * Puts one client in front of an echo client and the port probes. Settings are stored in the inner
 * clients ahead of time, and each Ping reads the scheme of the host text to pick the one that
 * runs. Their events come back through handlers installed at construction, so a listener sees the
 * same sender whichever ran.
 */
#include "app/core/ProbeClient.h"

namespace harrowmark::app {

TProbeClient::TProbeClient(std::unique_ptr<TPortProbeClient> Http)
    : FHttp(std::move(Http))
{
    std::vector<TEchoClient*> Inner{&FEcho};
    for (TPortProbeClient* Probe : Probes()) Inner.push_back(Probe);
    for (TEchoClient* Client : Inner) {
        // The handler captures this, so the object must stay at its address. It reads OnReply when
        // the event fires, so a listener may be set after construction.
        Client->OnReply = [this](TEchoClient&, const icmp::TReplyStatus& Status) {
            if (OnReply) OnReply(*this, Status);
        };
        Client->OnStatus = [this](TEchoClient&, int Status, const std::string& Text) {
            if (OnStatus) OnStatus(*this, Status, Text);
        };
    }
}

std::vector<TPortProbeClient*> TProbeClient::Probes()
{
    std::vector<TPortProbeClient*> All{&FTcp, &FUdp};
    // Left out when null, so callers can use each pointer unchecked.
    if (FHttp) All.push_back(FHttp.get());
    return All;
}

void TProbeClient::SetHost(const std::string& Host)
{
    FEcho.SetHost(Host);
    for (TPortProbeClient* Probe : Probes()) Probe->SetHost(Host);
}

void TProbeClient::SetReceiveTimeout(std::int32_t Milliseconds)
{
    FEcho.SetReceiveTimeout(Milliseconds);
    for (TPortProbeClient* Probe : Probes()) Probe->SetReceiveTimeout(Milliseconds);
}

void TProbeClient::SetPacketSize(std::int32_t Bytes)
{
    FEcho.SetPacketSize(Bytes);
}

void TProbeClient::SetAddressFamily(TAddressFamily Family)
{
    FEcho.SetAddressFamily(Family);
    for (TPortProbeClient* Probe : Probes()) Probe->SetAddressFamily(Family);
}

void TProbeClient::Ping(const std::string& ABuffer, std::uint16_t SequenceID)
{
    switch (ProbeKindOf(Host())) {
    case TProbeKind::Echo: FEcho.Ping(ABuffer, SequenceID); return;
    case TProbeKind::Tcp: FTcp.Ping(ABuffer, SequenceID); return;
    case TProbeKind::Udp: FUdp.Ping(ABuffer, SequenceID); return;
    case TProbeKind::Http:
        if (!FHttp) throw EProbeTargetError("this program probes no HTTP targets: " + Host());
        FHttp->Ping(ABuffer, SequenceID);
        return;
    }
}

}  // namespace harrowmark::app
