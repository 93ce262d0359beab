#pragma once
// Tells which path probe a received datagram answers, if any. Pure: bytes in,
// a decision out. A path probe is an echo request with a limited time to live;
// it is answered by a Time Exceeded from a router on the way (quoting the
// probe), by an echo reply from the host, or by a Destination Unreachable
// (quoting it too). Everything else, the echo client's own exchange included,
// is a stray: the identifier tells the two apart.

#include "icmp/NetBytes.h"
#include "platform/net/Net.h"

#include <cstdint>
#include <optional>
#include <string>

namespace harrowmark::icmp {

enum class TPathAnswerKind : std::uint8_t { TimeExceeded,
                                            EchoReply,
                                            Unreachable };

struct TPathAnswer {
    TPathAnswerKind Kind = TPathAnswerKind::TimeExceeded;
    std::uint16_t Sequence = 0;
    std::string From;  // the router or host that answered, as address text
};

// IPv4: Buffer holds BytesRead bytes of a datagram with its IPv4 header.
std::optional<TPathAnswer> MatchPathAnswerIPv4(const TNetBytes& Buffer, std::size_t BytesRead,
                                               std::uint16_t Identifier);

// IPv6: Buffer starts at the ICMPv6 header; From is the sender the receive
// reported (IPv6 sockets deliver no IP header).
std::optional<TPathAnswer> MatchPathAnswerIPv6(const TNetBytes& Buffer, std::size_t BytesRead,
                                               const std::string& From, std::uint16_t Identifier);

}  // namespace harrowmark::icmp
