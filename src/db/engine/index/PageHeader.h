#pragma once
// The 13-byte header at the start of every index page.
//
//   offset size field
//        0    1 PageType        0 root interior, 1 interior, 2 leaf, 3 root leaf, 4 raw data
//        1    2 NumberOfKeys    entries on the page
//        3    4 LeftNumber      previous page on the level, 0 = none
//        7    4 RightNumber     next page on the level; on a free page the next free page
//       11    2 CompressedSize  bytes of the packed entries (compressed leaves only, else 0)

#include <cstdint>

namespace cairn {

inline constexpr std::size_t PageHeaderSize = 13;

enum TPageType : std::uint8_t {
    ptRootInterior = 0,
    ptInterior = 1,
    ptLeaf = 2,
    ptRootLeaf = 3,
    ptData = 4,
};

struct TPageHeader {
    std::uint8_t PageType = ptRootInterior;
    std::uint16_t NumberOfKeys = 0;
    std::uint32_t LeftNumber = 0;
    std::uint32_t RightNumber = 0;
    std::uint16_t CompressedSize = 0;
};

void EncodePageHeader(const TPageHeader& Header, std::uint8_t* Out);  // writes PageHeaderSize bytes
TPageHeader DecodePageHeader(const std::uint8_t* In);                 // reads PageHeaderSize bytes

}  // namespace cairn
