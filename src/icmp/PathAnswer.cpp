/*
 * Decides whether a received datagram belongs to a probe with the given identifier and, if so,
 * returns the kind of answer, the probe's sequence number and the sender. Both matchers check the
 * outer message first, then look for the echo header either in the message itself (a reply) or in
 * the packet quoted by an ICMP error. OurRequest makes the final identifier check, and Answer
 * turns its result into the returned value. Each length is tested before the bytes it covers are
 * read, and a failed test means no match, not an exception.
 */
#include "icmp/PathAnswer.h"

#include "icmp/EchoClassifier.h"
#include "icmp/NetRawHeaders.h"

#include <algorithm>

namespace harrowmark::icmp {
namespace {

// The two families number their messages differently: type 3 is Destination Unreachable in ICMP
// but Time Exceeded in ICMPv6, so the sets must not be mixed.
constexpr std::uint8_t IcmpUnreachable = 3;
constexpr std::uint8_t IcmpTimeExceeded = 11;
constexpr std::uint8_t Icmp6Unreachable = 1;
constexpr std::uint8_t Icmp6TimeExceeded = 3;
constexpr std::uint8_t ProtocolIcmp = 1;
constexpr std::uint8_t ProtocolIcmp6 = 58;
constexpr std::size_t IPv6HeaderLength = 40;

// Identifier and sequence lie least significant byte first, as the probes
// are composed.
std::uint16_t Word(const TNetBytes& Buffer, std::size_t At)
{
    return PeekUInt16(Buffer, At);
}

// The echo request at Offset when it carries Identifier: its sequence number.
std::optional<std::uint16_t> OurRequest(const TNetBytes& Buffer, std::size_t Length, std::size_t Offset,
                                        std::uint8_t RequestType, std::uint16_t Identifier)
{
    // The length test must come first: it covers the type at 0, the identifier at 4 and the
    // sequence at 6. Length must not exceed Buffer.size(), which both callers ensure with
    // std::min.
    if (Offset + 8 > Length || Buffer[Offset] != RequestType || Word(Buffer, Offset + 4) != Identifier) {
        return std::nullopt;
    }
    return Word(Buffer, Offset + 6);
}

std::optional<TPathAnswer> Answer(TPathAnswerKind Kind, std::optional<std::uint16_t> Sequence, std::string From)
{
    if (!Sequence) return std::nullopt;
    return TPathAnswer{Kind, *Sequence, std::move(From)};
}

}  // namespace

std::optional<TPathAnswer> MatchPathAnswerIPv4(const TNetBytes& Buffer, std::size_t BytesRead,
                                               std::uint16_t Identifier)
{
    const std::size_t length = std::min(BytesRead, Buffer.size());
    if (length < 20 || (Buffer[0] >> 4) != 4) return std::nullopt;
    // The low half of the first byte counts 32-bit words: 0x45 is version 4 with 5 x 4 = 20 header
    // bytes. Options make it larger, so the ICMP offset has to be computed.
    const std::size_t ihl = static_cast<std::size_t>(Buffer[0] & 0x0F) * 4;
    if (ihl < 20 || ihl + 8 > length || Buffer[9] != ProtocolIcmp) return std::nullopt;
    const std::uint32_t source = Buffer[12] | (Buffer[13] << 8) | (Buffer[14] << 16) | (static_cast<std::uint32_t>(Buffer[15]) << 24);
    std::string from = DottedAddress(source);
    const std::uint8_t type = Buffer[ihl];
    if (type == Icmp_EchoReply) {
        // A reply has its identifier and sequence at the same offsets as a request, so OurRequest
        // serves here with the reply type.
        return Answer(TPathAnswerKind::EchoReply, OurRequest(Buffer, length, ihl, Icmp_EchoReply, Identifier),
                      std::move(from));
    }
    if (type != IcmpTimeExceeded && type != IcmpUnreachable) return std::nullopt;
    // The quoted packet follows the 8-byte ICMP error header. With two 20-byte IP headers the
    // quote starts at 28 and the probe's ICMP header at 48, so a match needs at least 56 bytes.
    const std::size_t quote = ihl + 8;
    if (quote + 20 > length || (Buffer[quote] >> 4) != 4 || Buffer[quote + 9] != ProtocolIcmp) return std::nullopt;
    const std::size_t quotedIhl = static_cast<std::size_t>(Buffer[quote] & 0x0F) * 4;
    if (quotedIhl < 20) return std::nullopt;
    const auto kind = type == IcmpTimeExceeded ? TPathAnswerKind::TimeExceeded : TPathAnswerKind::Unreachable;
    // Options in the quoted header can push the probe past the end; OurRequest tests that offset
    // against length again.
    return Answer(kind, OurRequest(Buffer, length, quote + quotedIhl, Icmp_EchoRequest, Identifier), std::move(from));
}

std::optional<TPathAnswer> MatchPathAnswerIPv6(const TNetBytes& Buffer, std::size_t BytesRead,
                                               const std::string& From, std::uint16_t Identifier)
{
    const std::size_t length = std::min(BytesRead, Buffer.size());
    if (length < 8) return std::nullopt;
    const std::uint8_t type = Buffer[0];
    if (type == Icmp6_EchoReply) {
        return Answer(TPathAnswerKind::EchoReply, OurRequest(Buffer, length, 0, Icmp6_EchoReply, Identifier), From);
    }
    if (type != Icmp6TimeExceeded && type != Icmp6Unreachable) return std::nullopt;
    // The ICMPv6 header comes first here, so the quoted IPv6 header starts at 8 and the probe at 8
    // + 40 = 48.
    const std::size_t quote = 8;
    // Probes carry no extension headers, so the quoted ICMPv6 header follows
    // the fixed IPv6 header directly.
    if (quote + IPv6HeaderLength > length || (Buffer[quote] >> 4) != 6 || Buffer[quote + 6] != ProtocolIcmp6) {
        return std::nullopt;
    }
    const auto kind = type == Icmp6TimeExceeded ? TPathAnswerKind::TimeExceeded : TPathAnswerKind::Unreachable;
    return Answer(kind, OurRequest(Buffer, length, quote + IPv6HeaderLength, Icmp6_EchoRequest, Identifier), From);
}

}  // namespace harrowmark::icmp
