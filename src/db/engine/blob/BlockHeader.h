#pragma once
// The 18-byte header in front of the data bytes of every BLOB block. Block N
// of a BLOB file starts at 512 + (N - 1) * BlobBlockSize; its data bytes
// follow this header (BlobBlockSize - 18 of them).
//
//   offset size field        meaning
//     0     4   PrevNumber   previous block of the value, 0 for the first
//     4     4   NextNumber   next block of the value, 0 for the last;
//                            on a free block the next free block
//     8     2   Length       data bytes used in this block (unsigned)
//    10     4   Signature    first block: the value's BLOB signature; else 0
//    14     4   TotalLength  first block: bytes of the stored value; else 0
// Integers are little-endian two's complement.

#include <cstddef>
#include <cstdint>
#include <span>

namespace cairn {

inline constexpr std::size_t BlockHeaderSize = 18;

struct TBlockHeader {
    std::int32_t PrevNumber = 0;
    std::int32_t NextNumber = 0;
    std::uint16_t Length = 0;
    std::int32_t Signature = 0;
    std::int32_t TotalLength = 0;

    bool operator==(const TBlockHeader&) const = default;
};

void EncodeBlockHeader(const TBlockHeader& Header, std::span<std::uint8_t, BlockHeaderSize> Out);
TBlockHeader DecodeBlockHeader(std::span<const std::uint8_t, BlockHeaderSize> In);

}  // namespace cairn
