#include "icmp/EchoClassifier.h"

#include "icmp/IcmpMessages.h"
#include "platform/Platform.h"
#include "icmp/NetIcmpException.h"
#include "icmp/NetRawHeaders.h"

#include <algorithm>
#include <optional>

namespace harrowmark::icmp {
namespace {

using enum TReplyStatusTypes;

constexpr std::size_t IcmpHeaderLength = 8;
constexpr std::size_t StampOffset = 20;      // in our IPv4 request
constexpr std::size_t Icmp6StampOffset = 8;  // in our IPv6 request
constexpr std::size_t Ipv6HeaderLength = 40;
constexpr std::uint8_t ProtocolIcmp = 1;
constexpr std::uint8_t ProtocolIcmp6 = 58;

std::uint16_t NetworkWord(const TNetBytes& Buffer, std::size_t Index)
{
    return static_cast<std::uint16_t>((Buffer[Index] << 8) | Buffer[Index + 1]);
}

// Whether a quoted echo request starting at Icmp carries our send-time stamp,
// when the quote reaches that far: a request of ours with the same sequence
// number but another stamp is an earlier one, and its answer is not ours now.
bool QuotedStampIsOurs(const TNetBytes& Buffer, std::size_t BytesRead, std::size_t Stamp,
                       std::uint32_t SendStamp)
{
    return BytesRead < Stamp + 4 || PeekUInt32(Buffer, Stamp) == SendStamp;
}

// The sequence number of our echo request quoted by an IPv4 ICMP message
// whose quote starts at Quote; none when the quote is not of our request.
std::optional<std::uint16_t> QuotedIPv4Sequence(const TNetBytes& Buffer, std::size_t BytesRead,
                                                std::size_t Quote, const TEchoExchange& Exchange)
{
    const std::uint16_t Identifier = Exchange.Identifier;
    if (BytesRead < Quote + 20) {
        return std::nullopt;
    }
    const std::size_t quotedHeader = static_cast<std::size_t>(Buffer[Quote] & 0x0F) * 4;
    const std::size_t icmp = Quote + quotedHeader;
    if (quotedHeader < 20 || Buffer[Quote + 9] != ProtocolIcmp || BytesRead < icmp + IcmpHeaderLength || Buffer[icmp] != Icmp_EchoRequest || PeekUInt16(Buffer, icmp + 4) != Identifier || !QuotedStampIsOurs(Buffer, BytesRead, icmp + StampOffset, Exchange.SendStamp)) {
        return std::nullopt;
    }
    return PeekUInt16(Buffer, icmp + 6);
}

// The same for an ICMPv6 error, whose quote starts with the IPv6 header.
std::optional<std::uint16_t> QuotedIPv6Sequence(const TNetBytes& Buffer, std::size_t BytesRead,
                                                const TEchoExchange& Exchange)
{
    const std::size_t icmp = IcmpHeaderLength + Ipv6HeaderLength;
    if (BytesRead < icmp + IcmpHeaderLength || Buffer[IcmpHeaderLength + 6] != ProtocolIcmp6 || Buffer[icmp] != Icmp6_EchoRequest || PeekUInt16(Buffer, icmp + 4) != Exchange.Identifier || !QuotedStampIsOurs(Buffer, BytesRead, icmp + Icmp6StampOffset, Exchange.SendStamp)) {
        return std::nullopt;
    }
    return PeekUInt16(Buffer, icmp + 6);
}

struct TMatch {
    std::uint16_t Sequence;
    std::uint32_t RoundTrip;
};

// Which IPv4 message answers our request, and its round-trip time.
std::optional<TMatch> MatchIPv4(const TNetBytes& Buffer, std::size_t BytesRead, std::size_t HeaderLength,
                                const TNetICMPHdr& Icmp, const TEchoExchange& Exchange)
{
    const std::uint32_t sinceSend = platform::ElapsedTicks(Exchange.SendStamp, Exchange.Now);
    switch (Icmp.icmp_type) {
    case Icmp_EchoReply: {
        const std::size_t stamp = HeaderLength + StampOffset;
        // The echoed stamp must be the one this request carried: a late
        // answer to an earlier request with the same number is no answer.
        if (Icmp.icmp_hun.echo_id() != Exchange.Identifier || BytesRead < stamp + 4 || PeekUInt32(Buffer, stamp) != Exchange.SendStamp) {
            return std::nullopt;
        }
        return TMatch{Icmp.icmp_hun.echo_seq(), sinceSend};
    }
    case Icmp_EchoRequest:
    case 13:  // timestamp request
        return std::nullopt;
    case 14:  // timestamp reply: identifier and sequence in its own header
        if (Icmp.icmp_hun.echo_id() != Exchange.Identifier) {
            return std::nullopt;
        }
        return TMatch{Icmp.icmp_hun.echo_seq(), sinceSend};
    default: {
        const auto sequence =
            QuotedIPv4Sequence(Buffer, BytesRead, HeaderLength + IcmpHeaderLength, Exchange);
        if (!sequence) {
            return std::nullopt;
        }
        return TMatch{*sequence, sinceSend};
    }
    }
}

// The header records of what was received, zero-filled to their size: the
// records reach past the ICMP header's first 8 bytes, which may be all a
// datagram holds, and whatever the buffer holds past the datagram is not
// part of it.
TNetIPv4_ICMP ReadHeaders(const TNetBytes& Buffer, std::size_t BytesRead, std::size_t HeaderLength)
{
    TNetIPv4_ICMP datagram;
    const std::size_t size = std::max(datagram.BytesLen(), HeaderLength + datagram.icmp_hdr.BytesLen());
    TNetBytes received(Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(std::min(BytesRead, size)));
    received.resize(size, 0);
    std::size_t index = 0;
    datagram.ReadStruct(received, index);
    return datagram;
}

}  // namespace

std::string DottedAddress(std::uint32_t NetworkOrder)
{
    // NetworkOrder was read least significant byte first, so the first byte
    // on the wire, the most significant part of the address, is the lowest.
    return std::to_string(NetworkOrder & 0xFF) + "." + std::to_string((NetworkOrder >> 8) & 0xFF) + "." + std::to_string((NetworkOrder >> 16) & 0xFF) + "." + std::to_string(NetworkOrder >> 24);
}

bool ClassifyIPv4Datagram(const TNetBytes& Buffer, std::size_t BytesRead, const TEchoExchange& Exchange,
                          TReplyStatus& Status, std::string& ReplyData)
{
    BytesRead = std::min(BytesRead, Buffer.size());
    const std::size_t headerLength = static_cast<std::size_t>(Buffer.at(0) & 0x0F) * 4;
    if (headerLength < 20 || BytesRead < headerLength + IcmpHeaderLength) {
        throw ENetIcmpException("Not enough bytes received");
    }
    const TNetIPv4_ICMP datagram = ReadHeaders(Buffer, BytesRead, headerLength);
    const TNetICMPHdr& icmp = datagram.icmp_hdr;
    const auto type = IcmpReplyStatusType(icmp.icmp_type);
    if (!type) {
        throw ENetIcmpException("Non-echo type response received");
    }
    Status.ReplyStatusType = *type;
    if (icmp.icmp_type == Icmp_EchoReply) {
        const std::size_t data = headerLength + StampOffset;
        ReplyData = platform::Latin1ToUtf8(std::string(Buffer.begin() + static_cast<std::ptrdiff_t>(std::min(data, BytesRead)),
                                                       Buffer.begin() + static_cast<std::ptrdiff_t>(BytesRead)));
    }
    const auto match = MatchIPv4(Buffer, BytesRead, headerLength, icmp, Exchange);
    if (!match || match->Sequence != Exchange.Sequence) {
        return false;
    }
    const std::size_t overhead = headerLength + IcmpHeaderLength + (*type == rsEcho ? 4 : 0);
    Status.BytesReceived = static_cast<std::int32_t>(BytesRead - overhead);
    Status.FromIpAddress = DottedAddress(datagram.ip_hdr.ip_src.s_l());
    Status.ToIpAddress = DottedAddress(datagram.ip_hdr.ip_dst.s_l());
    Status.MsgType = icmp.icmp_type;
    Status.MsgCode = icmp.icmp_code;
    Status.SequenceId = match->Sequence;
    Status.MsRoundTripTime = match->RoundTrip;
    Status.TimeToLive = datagram.ip_hdr.ip_ttl;
    if (*type == rsRedirect) {
        Status.RedirectTo = DottedAddress(icmp.icmp_hun.gateway_s_l());
    }
    if (auto text = IcmpMessageText(icmp.icmp_type, icmp.icmp_code, icmp.icmp_hun.gateway_s_b1())) {
        Status.Msg = std::move(*text);
    }
    return true;
}

bool ClassifyIPv6Datagram(const TNetBytes& Buffer, std::size_t BytesRead, const platform::TPacketInfo& Info,
                          const TEchoExchange& Exchange, TReplyStatus& Status, std::string& ReplyData)
{
    BytesRead = std::min(BytesRead, Buffer.size());
    if (BytesRead < IcmpHeaderLength) {
        throw ENetIcmpException("Not enough bytes received");
    }
    TNeticmp6_hdr icmp;
    std::size_t index = 0;
    icmp.ReadStruct(Buffer, index);
    const TReplyStatusTypes type = Icmp6ReplyStatusType(icmp.icmp6_type);
    Status.ReplyStatusType = type;
    Status.MsgType = icmp.icmp6_type;
    Status.MsgCode = icmp.icmp6_code;

    std::optional<TMatch> match;
    if (icmp.icmp6_type == Icmp6_EchoReply) {
        if (icmp.data.icmp6_id() == Exchange.Identifier && BytesRead >= Icmp6StampOffset + 4) {
            ReplyData = platform::Latin1ToUtf8(std::string(Buffer.begin() + Icmp6StampOffset,
                                                           Buffer.begin() + static_cast<std::ptrdiff_t>(BytesRead)));
            if (PeekUInt32(Buffer, Icmp6StampOffset) == Exchange.SendStamp) {
                match = TMatch{icmp.data.icmp6_seq(), platform::ElapsedTicks(Exchange.SendStamp, Exchange.Now)};
            }
        }
    } else if (type != rsEcho && type != rsError) {
        if (const auto sequence = QuotedIPv6Sequence(Buffer, BytesRead, Exchange)) {
            match = TMatch{*sequence, platform::ElapsedTicks(Exchange.SendStamp, Exchange.Now)};
        }
    }
    if (!match || match->Sequence != Exchange.Sequence) {
        return false;
    }
    const std::size_t overhead = IcmpHeaderLength + (type == rsEcho ? 4 : 0);
    Status.BytesReceived = static_cast<std::int32_t>(BytesRead - overhead);
    Status.SequenceId = match->Sequence;
    Status.MsRoundTripTime = match->RoundTrip;
    Status.TimeToLive = Info.TTL;
    Status.FromIpAddress = Info.SourceIP;
    Status.ToIpAddress = Info.DestIP;
    const std::uint32_t word = (static_cast<std::uint32_t>(NetworkWord(Buffer, 4)) << 16) | NetworkWord(Buffer, 6);
    if (auto text = Icmp6MessageText(icmp.icmp6_type, icmp.icmp6_code, word)) {
        Status.Msg = std::move(*text);
    }
    return true;
}

}  // namespace harrowmark::icmp
