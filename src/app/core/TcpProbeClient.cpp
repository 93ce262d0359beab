#include "app/core/TcpProbeClient.h"

#include "app/core/TcpTarget.h"
#include "icmp/Icmp.h"
#include "platform/net/Net.h"

namespace harrowmark::app {
namespace {

using platform::TcpConnectResult;

const char* Word(TcpConnectResult Result)
{
    switch (Result) {
    case TcpConnectResult::Open: return "TcpOpen";
    case TcpConnectResult::Refused: return "TcpRefused";
    case TcpConnectResult::TimedOut: return "TcpTimeOut";
    case TcpConnectResult::Unreachable: break;
    }
    return "TcpUnreachable";
}

icmp::TReplyStatusTypes Type(TcpConnectResult Result)
{
    switch (Result) {
    case TcpConnectResult::Open: return icmp::TReplyStatusTypes::rsEcho;
    case TcpConnectResult::TimedOut: return icmp::TReplyStatusTypes::rsTimeOut;
    case TcpConnectResult::Refused:
    case TcpConnectResult::Unreachable: break;
    }
    return icmp::TReplyStatusTypes::rsErrorUnreachable;
}

}  // namespace

void TTcpProbeClient::Ping(const std::string&, std::uint16_t SequenceID)
{
    const TTcpTarget target = ParseTcpTarget(FHost);
    platform::SocketLayer& sockets = platform::SystemSocketLayer();
    const TPingTarget resolved = ResolvePingTarget(sockets, target.Host, FFamily);
    const icmp::TNetIPVersion version = resolved.Version;
    const std::string& address = resolved.Address;
    // Waiting in the window's slices, as the echo client does, keeps the
    // window answering while a silent port is probed.
    icmp::TNetAntiFreeze* antiFreeze = icmp::TNetAntiFreeze::ForCurrentThread();
    const auto afterSlice = [antiFreeze] { antiFreeze->AfterSlice(false); };
    const platform::TcpConnectOutcome outcome =
        antiFreeze ? platform::TcpConnect(address, target.Port, version, FTimeout, afterSlice, antiFreeze->IdleTimeOut)
                   : platform::TcpConnect(address, target.Port, version, FTimeout);
    FSequence = SequenceID != 0 ? SequenceID : static_cast<std::uint16_t>(FSequence + 1);
    FStatus = {};
    FStatus.ReplyStatusType = Type(outcome.Result);
    FStatus.ProbeWord = Word(outcome.Result);
    const bool answered = outcome.Result == TcpConnectResult::Open || outcome.Result == TcpConnectResult::Refused;
    FStatus.FromIpAddress = answered ? address : "0.0.0.0";
    FStatus.ToIpAddress = "0.0.0.0";
    FStatus.SequenceId = FSequence;
    FStatus.MsRoundTripTime = static_cast<std::uint32_t>(outcome.ElapsedNs / 1000000);
    FStatus.UsRoundTripTime = outcome.ElapsedNs / 1000;
    FStatus.HostName = target.Host;
    if (OnReply) OnReply(*this, FStatus);
}

}  // namespace harrowmark::app
