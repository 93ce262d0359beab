/*
 * Converts a block header to and from its 18 disk bytes, field by field. The struct can't be
 * copied as a whole: the 2-byte Length puts Signature at offset 10, where the compiler would
 * normally pad to 12.
 */
#include "db/engine/blob/BlockHeader.h"

#include "db/engine/data/ByteCoding.h"

namespace cairn {

void EncodeBlockHeader(const TBlockHeader& Header, std::span<std::uint8_t, BlockHeaderSize> Out)
{
    std::uint8_t* p = Out.data();
    PutI32(p + 0, Header.PrevNumber);
    PutI32(p + 4, Header.NextNumber);
    PutU16(p + 8, Header.Length);
    PutI32(p + 10, Header.Signature);
    PutI32(p + 14, Header.TotalLength);
}

TBlockHeader DecodeBlockHeader(std::span<const std::uint8_t, BlockHeaderSize> In)
{
    const std::uint8_t* p = In.data();
    TBlockHeader Header;
    Header.PrevNumber = GetI32(p + 0);
    Header.NextNumber = GetI32(p + 4);
    Header.Length = GetU16(p + 8);
    Header.Signature = GetI32(p + 10);
    Header.TotalLength = GetI32(p + 14);
    return Header;
}

}  // namespace cairn
