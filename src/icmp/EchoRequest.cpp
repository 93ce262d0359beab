/*
 * Builds the bytes of one echo request in the caller's buffer: size first, then header, stamp and
 * payload, with the checksum left zero for the send step.
 */
#include "icmp/EchoRequest.h"

#include "platform/Platform.h"
#include "icmp/NetRawHeaders.h"

#include <algorithm>

namespace harrowmark::icmp {
namespace {

constexpr std::size_t RequestOverhead = 12;  // the message is PacketSize + 12 bytes
constexpr std::size_t PayloadOffset = 24;    // IPv4: header record (20) and stamp (4)
constexpr std::size_t Payload6Offset = 12;   // IPv6: header (8) and stamp (4)

}  // namespace

void ComposeEchoRequest(const TEchoRequest& Request, TNetBytes& VBuffer)
{
    const bool v4 = Request.Version == Net_IPv4;
    const std::size_t payloadAt = v4 ? PayloadOffset : Payload6Offset;
    // A negative PacketSize counts as 0, since cast straight to size_t it would become huge. In
    // IPv4, PacketSize 5 gives 17, raised to 24 so that header and stamp fit; 1024 gives 1036,
    // leaving 1012 bytes for the payload.
    const std::size_t length =
        std::max(static_cast<std::size_t>(std::max(Request.PacketSize, 0)) + RequestOverhead, payloadAt);
    VBuffer.assign(length, 0);
    std::size_t index = 0;
    if (v4) {
        TNetICMPHdr header;
        header.icmp_type = Icmp_EchoRequest;
        header.icmp_hun.set_echo_id(Request.Identifier);
        header.icmp_hun.set_echo_seq(Request.Sequence);
        header.WriteStruct(VBuffer, index);
    } else {
        TNeticmp6_hdr header;
        header.icmp6_type = Icmp6_EchoRequest;
        header.data.set_icmp6_id(Request.Identifier);
        header.data.set_icmp6_seq(Request.Sequence);
        header.WriteStruct(VBuffer, index);
    }
    WriteUInt32(VBuffer, index, Request.Stamp);
    if (!Request.Payload.empty()) {
        const std::string bytes = platform::Utf8ToLatin1(Request.Payload);
        // Cuts a long payload to the room left; a short one keeps the zero fill behind it.
        std::copy_n(bytes.begin(), std::min(bytes.size(), length - payloadAt),
                    VBuffer.begin() + static_cast<std::ptrdiff_t>(payloadAt));
    }
}

}  // namespace harrowmark::icmp
