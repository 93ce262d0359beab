/*
 * Sums a message as little-endian 16-bit words, folds the carries and stores the complement.
 */
#include "icmp/Checksum.h"

#include "icmp/NetStruct.h"

namespace harrowmark::icmp {

std::uint16_t CalcCheckSum(std::span<const std::uint8_t> Message)
{
    std::uint32_t sum = 0;
    const std::size_t even = Message.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < even; i += 2) {
        sum += static_cast<std::uint32_t>(Message[i] | (Message[i + 1] << 8));
    }
    if (even != Message.size()) {
        // An odd last byte counts as a low byte followed by zero.
        sum += Message[even];
    }
    // Two folds suffice: the first leaves at most 0x1FFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    // Any carry left above bit 15 is dropped by the cast.
    sum += sum >> 16;
    return static_cast<std::uint16_t>(~sum);
}

void WriteChecksum(TNetBytes& VBuffer, TNetIPVersion Version, std::size_t Offset)
{
    std::size_t index = Offset;
    WriteUInt16(VBuffer, index, 0);
    if (Version == Net_IPv4) {
        // WriteUInt16 advanced the index, so it is reset.
        index = Offset;
        WriteUInt16(VBuffer, index, CalcCheckSum(VBuffer));
    }
}

}  // namespace harrowmark::icmp
