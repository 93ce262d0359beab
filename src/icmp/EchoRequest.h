#pragma once
// Composes the echo request the client sends. Pure.
//
// IPv4 message (offsets in the ICMP message, fields least significant byte
// first): 0 type 8, 1 code 0, 2 checksum (written at send time), 4 identifier,
// 6 sequence number, 8..19 zero, 20 send-time stamp (32), 24.. payload.
// IPv6: 0 type 128, 1 code 0, 2 checksum, 4 identifier, 6 sequence number,
// 8 stamp, 12.. payload.
// The message is PacketSize + 12 bytes, but never shorter than the header and
// stamp; the payload fills at most the room after the stamp.

#include "icmp/NetBytes.h"
#include "icmp/NetSocketHandle.h"

#include <cstdint>
#include <string>

namespace harrowmark::icmp {

struct TEchoRequest {
    TNetIPVersion Version = Net_IPv4;
    std::uint16_t Identifier = 0;
    std::uint16_t Sequence = 0;
    std::uint32_t Stamp = 0;
    std::int32_t PacketSize = 0;
    std::string Payload;  // UTF-8, sent as ISO-8859-1
};

// Replaces VBuffer with the request.
void ComposeEchoRequest(const TEchoRequest& Request, TNetBytes& VBuffer);

}  // namespace harrowmark::icmp
