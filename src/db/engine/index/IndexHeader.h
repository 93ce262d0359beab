#pragma once
// The 512-byte header at the start of an index file.
//
//   offset size field
//        0    4 UpdateStamp     +1 on every header write; 0 after ClearHeader
//        4    4 EmptySpace1     reserved, zero
//        8    1 VersionNum      6
//        9   16 FileSignature   engine signature digest
//       25    4 NextFreePage    head of the free-page chain, 0 = none
//       29    4 NextEndingPage  number the next appended page gets (1 = no pages)
//       33    1 IndexCount      secondary indexes, 0..30
//       34  128 RootPages       32 x u32: root page of slot i, 0 = empty tree
//      162  128 DataRootPages   32 x u32: first data page of slot i (full text)
//      290    1 IsDirty         written as it was, ignored on read
//      291  221 EmptySpace2     reserved, zero
//
// All integers little-endian. The first four fields are the prefix every
// table file shares (TableFilePrefix.h).

#include <array>
#include <cstdint>
#include <span>

#include "db/engine/data/TableFilePrefix.h"

namespace cairn {

inline constexpr std::size_t IndexHeaderSize = 512;
inline constexpr std::size_t IndexSlotCount = 32;
inline constexpr std::uint8_t IndexFormatVersion = CurrentVersionNum;

struct TIndexHeader : TTableFilePrefix {
    std::uint32_t NextFreePage = 0;
    std::uint32_t NextEndingPage = 1;
    std::uint8_t IndexCount = 0;
    std::array<std::uint32_t, IndexSlotCount> RootPages{};
    std::array<std::uint32_t, IndexSlotCount> DataRootPages{};
    bool IsDirty = false;
};

// NextEndingPage 1 ... INT32_MAX: the page count, one less, is a
// non-negative 32-bit number.
inline bool ValidPageCount(std::uint32_t NextEndingPage)
{
    return NextEndingPage >= 1 && NextEndingPage <= static_cast<std::uint32_t>(INT32_MAX);
}

// Writes exactly IndexHeaderSize bytes; reserved areas, EmptySpace1 among
// them, become zero.
void EncodeIndexHeader(const TIndexHeader& Header, std::span<std::uint8_t, IndexHeaderSize> Out);
// Every bit pattern decodes; range checks belong to CheckHeader. IsDirty is
// taken as stored so a caller can show it; the index file clears it on read.
TIndexHeader DecodeIndexHeader(std::span<const std::uint8_t, IndexHeaderSize> In);

}  // namespace cairn
