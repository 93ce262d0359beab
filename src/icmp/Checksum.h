#pragma once
// The Internet checksum (the one's-complement sum of RFC 1071) computed in
// the host's little-endian order: stored least significant byte first, it
// verifies when a receiver sums the message in network byte order.

#include "icmp/NetBytes.h"
#include "icmp/NetSocketHandle.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace harrowmark::icmp {

// The checksum of Message, whose checksum field must be zero.
std::uint16_t CalcCheckSum(std::span<const std::uint8_t> Message);

// IPv4: zeroes the field at Offset and stores there CalcCheckSum of the
// whole buffer. IPv6: leaves the field zero, because the kernel computes the
// ICMPv6 checksum, pseudo-header included, on every raw ICMPv6 socket.
// Raises ERangeError when the field does not fit.
void WriteChecksum(TNetBytes& VBuffer, TNetIPVersion Version, std::size_t Offset = 2);

}  // namespace harrowmark::icmp
