#pragma once
// Decides whether a received datagram answers the echo request in flight,
// and fills the reply-status record when it does. Pure: no sockets, no clock.
//
// A datagram answers the request when it is an echo reply carrying our
// identifier, sequence number and send-time stamp, or an ICMP error (or other
// message that quotes a datagram) quoting our echo request (its stamp too,
// when the quote reaches it). The stamp tells this request from an earlier
// one that used the same number. Echo requests never answer:
// a raw socket also receives the requests this host sends, ours included.

#include "icmp/NetBytes.h"
#include "icmp/ReplyStatus.h"
#include "platform/net/Net.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace harrowmark::icmp {

// The request in flight and the moment of classification.
struct TEchoExchange {
    std::uint16_t Identifier = 0;
    std::uint16_t Sequence = 0;
    std::uint32_t SendStamp = 0;  // tick value written into the request
    std::uint32_t Now = 0;        // tick value when the datagram is classified
};

// IPv4: Buffer holds the datagram with its IPv4 header, BytesRead > 0 of it
// filled. Sets ReplyStatusType (and ReplyData for an echo reply) whether or
// not it matches; on a match fills the whole record. Raises ENetIcmpException
// "Not enough bytes received" when BytesRead < IHL x 4 + 8 (or IHL < 5), and
// "Non-echo type response received" for a type it does not know.
bool ClassifyIPv4Datagram(const TNetBytes& Buffer, std::size_t BytesRead, const TEchoExchange& Exchange,
                          TReplyStatus& Status, std::string& ReplyData);

// IPv6: Buffer starts with the ICMPv6 header; Info is what the receive
// reported (addresses, hop limit). Sets ReplyStatusType, MsgType and MsgCode
// before matching. Raises "Not enough bytes received" below 8 bytes.
bool ClassifyIPv6Datagram(const TNetBytes& Buffer, std::size_t BytesRead, const platform::TPacketInfo& Info,
                          const TEchoExchange& Exchange, TReplyStatus& Status, std::string& ReplyData);

// A 32-bit address in network order (as read from the header records) as
// four decimal numbers joined by ".".
std::string DottedAddress(std::uint32_t NetworkOrder);

}  // namespace harrowmark::icmp
