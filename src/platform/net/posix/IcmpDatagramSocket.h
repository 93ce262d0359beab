#pragma once
// ICMP datagram sockets, which Linux grants to the groups that
// net.ipv4.ping_group_range names, as a stand-in for a refused raw socket.
// They differ from raw ones in three ways, all hidden here so the echo
// client sees the same datagrams either way:
// - the kernel owns the echo identifier: it rewrites it in every request
//   sent and delivers only the replies that carry its own value;
// - IPv4 replies arrive without their IPv4 header;
// - ICMP errors about a request arrive on the error queue, as the quoted
//   request with the error's type, code, second word and sender beside it.
// A receive therefore rebuilds the datagram a raw socket would have
// delivered: the header from the reported addresses and time to live, the
// error message around its quote, and the identifier the caller sent.

#include "platform/net/SocketLayer.h"

#include <array>
#include <cstdint>
#include <span>

namespace harrowmark::platform {

// Opens an ICMP (IPv4) or ICMPv6 datagram socket that reports errors,
// destination addresses and times to live. -1 with errno set on failure.
int OpenIcmpDatagramSocket(TIpVersion Version);

// Reads the next error or echo reply of the socket as a raw socket of the
// family would deliver it, with the identifier bytes put back to Identifier
// (as they lay in the request sent). A result longer than Buffer leaves its
// first bytes there and raises ENetMessageTooLong.
std::size_t ReceiveIcmpDatagram(int Socket, TIpVersion Version, std::array<std::uint8_t, 2> Identifier,
                                std::span<std::uint8_t> Buffer, TPacketInfo& Info);

}  // namespace harrowmark::platform
