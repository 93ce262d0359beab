#include "app/core/PortProbeClient.h"

#include "icmp/Icmp.h"

namespace harrowmark::app {

TProbeResult ProbeResultOf(const TProbeOutcomeClass& Class, std::int64_t ElapsedNs)
{
    TProbeResult Result;
    Result.Word = Class.Word;
    Result.Type = Class.Type;
    Result.Answered = Class.Answered;
    Result.Refused = Class.Refused;
    Result.ElapsedNs = ElapsedNs;
    return Result;
}

void TPortProbeClient::Ping(const std::string&, std::uint16_t SequenceID)
{
    const TProbeTarget Target = ParseProbeTarget(FHost);
    const TPingTarget Peer = ResolvePingTarget(platform::SystemSocketLayer(), Target.Host, FFamily);
    // Waiting in the window's slices, as the echo client does, keeps the
    // window answering while a silent port is probed.
    TSliceWait Wait;
    if (icmp::TNetAntiFreeze* AntiFreeze = icmp::TNetAntiFreeze::ForCurrentThread()) {
        Wait = {[AntiFreeze] { AntiFreeze->AfterSlice(false); }, AntiFreeze->IdleTimeOut};
    }
    FSequence = SequenceID != 0 ? SequenceID : static_cast<std::uint16_t>(FSequence + 1);
    const TProbeResult Result = Exchange(Target, Peer, FSequence, Wait);
    FStatus = {};
    FStatus.ReplyStatusType = Result.Type;
    FStatus.ProbeWord = Result.Word;
    FStatus.Refused = Result.Refused;
    FStatus.Msg = Result.Message;
    FStatus.BytesReceived = Result.Bytes;
    FStatus.FromIpAddress = Result.Answered ? Peer.Address : "0.0.0.0";
    FStatus.ToIpAddress = "0.0.0.0";
    FStatus.SequenceId = FSequence;
    FStatus.MsRoundTripTime = static_cast<std::uint32_t>(Result.ElapsedNs / 1000000);
    FStatus.UsRoundTripTime = Result.ElapsedNs / 1000;
    FStatus.HostName = Target.Host;
    // Why it failed, where the word does not say it all, ahead of the outcome.
    if (!Result.Message.empty() && OnStatus) OnStatus(*this, 0, FHost + ": " + Result.Message);
    if (OnReply) OnReply(*this, FStatus);
}

}  // namespace harrowmark::app
