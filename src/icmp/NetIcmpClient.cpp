#include "icmp/NetIcmpClient.h"

#include "icmp/Checksum.h"
#include "icmp/EchoClassifier.h"
#include "icmp/EchoRequest.h"
#include "platform/net/Net.h"

#include <algorithm>

namespace harrowmark::icmp {
namespace {

using enum TReplyStatusTypes;

// IPv4 receive room beyond the request: an ICMP error quoting the whole
// request carries two IPv4 headers (up to 60 bytes each) and its own 8-byte
// header; an echo reply carries one header. Both must fit, so that errors
// reach the caller instead of failing as oversize.
constexpr std::size_t ReceiveRoomIPv4 = 60 + 8 + 60;
constexpr std::size_t ReceiveRoomIPv6 = 80;

}  // namespace

TNetCustomIcmpClient::TNetCustomIcmpClient(platform::TSocketLayer& Sockets, platform::TClock& Clock)
    : TNetRawClient(Sockets), FClock(Clock), FIdentifier(static_cast<std::uint16_t>(Sockets.ProcessId()))
{
    SetReceiveTimeout(5000);
    SetProtocol(1);
    SetProtocolIPv6(58);
}

void TNetCustomIcmpClient::InternalPing(const std::string& ABuffer, std::uint16_t SequenceID,
                                        const std::string& Address)
{
    const std::string address = Address.empty() ? Sockets().ResolveHost(Host(), IPVersion()) : Address;
    if (SequenceID != 0) {
        wSeqNo = SequenceID;
    }
    ComposeRequest(ABuffer);
    // Once composed, the request's number is spent whatever happens next: an
    // exchange that fails may leave its socket open, and a late answer to it
    // must never meet a next request with the same number.
    struct TSpendNumber {
        std::uint16_t& Counter;
        ~TSpendNumber() { ++Counter; }  // wraps from 65535 to 0
    } spend{wSeqNo};
    Send(address, 0, FBufIcmp);
    Receive(ReceiveTimeout());
    // The socket stays open for the next exchange: one opened just before
    // the send warms the kernel's paths, and the request then crosses the
    // kernel several microseconds faster than any other program's ping.
    if (OnReply) {
        OnReply(*this, FReplyStatus);
    }
}

void TNetCustomIcmpClient::ComposeRequest(const std::string& APayload)
{
    FSendStamp = FClock.TickCount();
    const TNetIPVersion version = IPVersion();
    ComposeEchoRequest({version, FIdentifier, wSeqNo, FSendStamp, FPacketSize, APayload}, FBufIcmp);
    FBufReceive.assign(FBufIcmp.size() + (version == Net_IPv4 ? ReceiveRoomIPv4 : ReceiveRoomIPv6), 0);
}

void TNetCustomIcmpClient::Send(const TNetBytes& ABuffer)
{
    Send(Host(), Port(), ABuffer);
}

void TNetCustomIcmpClient::Send(const std::string& AHost, std::uint16_t APort, const TNetBytes& ABuffer)
{
    TNetBytes request = ABuffer;
    WriteChecksum(request, IPVersion());
    FSendMonotonicNs = FClock.MonotonicNs();
    FSendRealTimeNs = FClock.RealTimeNs();
    TNetRawClient::Send(AHost, APort, request);
    if (const std::int64_t left = Sockets().LastSendStampNs(); left != 0) {
        FSendRealTimeNs = left;
    }
}

const TReplyStatus& TNetCustomIcmpClient::Receive(std::int32_t ATimeOut)
{
    std::fill(FBufReceive.begin(), FBufReceive.end(), 0);
    FStartTime = FClock.TickCount();
    FTimeOut = ATimeOut;
    std::int32_t wait = ATimeOut;
    for (;;) {
        if (ReceiveAndClassify(wait)) {
            return FReplyStatus;
        }
        const std::uint32_t elapsed = platform::ElapsedTicks(FStartTime, FClock.TickCount());
        PrepareTimeout(elapsed);
        const std::int64_t remaining = static_cast<std::int64_t>(ATimeOut) - elapsed;
        if (remaining <= 0) {
            return FReplyStatus;
        }
        wait = static_cast<std::int32_t>(remaining);
    }
}

bool TNetCustomIcmpClient::ReceiveAndClassify(std::int32_t Wait)
{
    std::size_t got = 0;
    try {
        got = ReceiveBuffer(FBufReceive, Wait);
    } catch (const platform::ENetMessageTooLong& Error) {
        // A raw socket receives every process's ICMP traffic: a datagram
        // that does not fit fails the exchange only when it is the answer.
        if (TruncatedDatagramAnswers(Error.Filled())) {
            throw;
        }
        return false;
    }
    // The socket lives from one exchange to the next: what the kernel
    // stamped before this request left was queued meanwhile and cannot
    // answer it, whatever it is. Read after the send, so no call on the
    // socket comes between the send stamp and the send.
    const std::int64_t stamp = got != 0 ? PacketInfo().ReceiveStampNs : 0;
    if (stamp != 0 && FSendRealTimeNs != 0 && stamp < FSendRealTimeNs) {
        return false;
    }
    return ClassifyDatagram(got);
}

bool TNetCustomIcmpClient::TruncatedDatagramAnswers(std::size_t Filled) const
{
    // The identifier, type, sequence number, stamp and quoted request all lie
    // in the first bytes, which arrived; judge them on a scratch record.
    TReplyStatus scratch;
    std::string data;
    const TEchoExchange exchange{FIdentifier, wSeqNo, FSendStamp, FClock.TickCount()};
    try {
        if (IPVersion() == Net_IPv4) {
            return ClassifyIPv4Datagram(FBufReceive, Filled, exchange, scratch, data);
        }
        return ClassifyIPv6Datagram(FBufReceive, Filled, PacketInfo(), exchange, scratch, data);
    } catch (const ENetIcmpException&) {
        return false;  // a type we do not know or a cut header: not ours
    }
}

bool TNetCustomIcmpClient::ClassifyDatagram(std::size_t BytesRead)
{
    if (BytesRead == 0) {
        // Msg keeps its earlier text here.
        const std::string msg = FReplyStatus.Msg;
        PrepareTimeout(platform::ElapsedTicks(FStartTime, FClock.TickCount()));
        FReplyStatus.Msg = msg;
        return true;
    }
    FReplyStatus.ReplyStatusType = rsError;
    const TEchoExchange exchange{FIdentifier, wSeqNo, FSendStamp, FClock.TickCount()};
    const bool answers = IPVersion() == Net_IPv4
                             ? ClassifyIPv4Datagram(FBufReceive, BytesRead, exchange, FReplyStatus, FReplyData)
                             : ClassifyIPv6Datagram(FBufReceive, BytesRead, PacketInfo(), exchange, FReplyStatus, FReplyData);
    if (!answers) {
        return false;
    }
    const TFinerTime finer = FinerRoundTrip(true);
    if (finer.FromStamps) {
        if (finer.Us / 1000 > FTimeOut) {
            // It arrived after the wait should have ended; that it was read
            // at all is the reader's delay. The time waited runs from the
            // request's stamp: the reader may have been held up before its
            // wait began, and the wait then looks as short as reading it.
            PrepareTimeout(platform::ElapsedTicks(FSendStamp, FClock.TickCount()));
            return true;
        }
        FReplyStatus.MsRoundTripTime = static_cast<std::uint32_t>(finer.Us / 1000);
    }
    FReplyStatus.UsRoundTripTime = finer.Us;
    return true;
}

TNetCustomIcmpClient::TFinerTime TNetCustomIcmpClient::FinerRoundTrip(bool WithReceiveStamp)
{
    const std::int64_t waited = (FClock.MonotonicNs() - FSendMonotonicNs) / 1000;
    const std::int64_t stamp = WithReceiveStamp ? PacketInfo().ReceiveStampNs : 0;
    TFinerTime finer{waited, false};
    if (stamp != 0 && FSendRealTimeNs != 0) {
        const std::int64_t kernel = (stamp - FSendRealTimeNs) / 1000;
        if (kernel >= 0 && kernel <= waited) {
            finer = {kernel, true};
        }
    }
    finer.Us = std::max<std::int64_t>(finer.Us, 1);  // 0 means "not measured"
    return finer;
}

void TNetCustomIcmpClient::PrepareTimeout(std::uint32_t Elapsed)
{
    const char* none = IPVersion() == Net_IPv4 ? "0.0.0.0" : "::0";
    FReplyStatus.MsRoundTripTime = Elapsed;
    FReplyStatus.UsRoundTripTime = FinerRoundTrip(false).Us;
    FReplyStatus.Msg = "Timeout";
    FReplyStatus.BytesReceived = 0;
    FReplyStatus.FromIpAddress = none;
    FReplyStatus.ToIpAddress = none;
    FReplyStatus.MsgType = 0;
    FReplyStatus.SequenceId = wSeqNo;
    FReplyStatus.TimeToLive = 0;
    FReplyStatus.ReplyStatusType = rsTimeOut;
}

}  // namespace harrowmark::icmp
