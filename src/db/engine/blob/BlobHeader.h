#pragma once
// The 512-byte header at offset 0 of every BLOB file (<table>.blb). It is
// enciphered as one unit when the table is.
//
//   offset size field            meaning
//     0     4   UpdateStamp      +1 on every header write and stamp update
//     4     4   EmptySpace1      reserved, zero
//     8     1   VersionNum       format version, 6
//     9    16   FileSignature    MD5 digest of the engine signature text
//    25     4   NextFreeBlock    head of the free-block chain, 0 = none
//    29     4   NextEndingBlock  number the next appended block gets, 1 when empty
//    33     1   IsDirty          written as it was; readers clear it
//    34   478   EmptySpace       reserved, zero
// Integers are little-endian two's complement. The first four fields are the
// prefix every table file shares (TableFilePrefix.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "db/engine/data/TableFilePrefix.h"

namespace cairn {

inline constexpr std::size_t BlobHeaderSize = 512;

struct TBlobHeader : TTableFilePrefix {
    std::int32_t NextFreeBlock = 0;
    std::int32_t NextEndingBlock = 0;
    bool IsDirty = false;
    std::array<std::uint8_t, 478> EmptySpace{};

    bool operator==(const TBlobHeader&) const = default;
};

void EncodeBlobHeader(const TBlobHeader& Header, std::span<std::uint8_t, BlobHeaderSize> Out);
TBlobHeader DecodeBlobHeader(std::span<const std::uint8_t, BlobHeaderSize> In);

}  // namespace cairn
