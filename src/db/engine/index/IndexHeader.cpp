/*
 * Converts the index file header between its struct and a 512-byte block, with each field at a
 * fixed offset. The two functions mirror each other, so an offset changed in one must change in
 * the other, and neither checks a value's range.
 */
#include "db/engine/index/IndexHeader.h"

#include <algorithm>

#include "db/engine/data/ByteCoding.h"

namespace cairn {

namespace {
// Each table takes 32 x 4 = 128 bytes: 34 + 128 = 162 starts the second, and 162 + 128 = 290 is
// the flag byte.
constexpr std::size_t RootPagesOffset = 34;
constexpr std::size_t DataRootPagesOffset = 162;
}  // namespace

void EncodeIndexHeader(const TIndexHeader& Header, std::span<std::uint8_t, IndexHeaderSize> Out)
{
    std::uint8_t* p = Out.data();
    // Clears the bytes past the flag too, which no later line writes.
    std::fill(Out.begin(), Out.end(), std::uint8_t{0});
    TTableFilePrefix Prefix = Header;
    Prefix.EmptySpace1 = 0;
    EncodeTableFilePrefix(Prefix, Out.first<TableFilePrefixSize>());
    PutU32(p + 25, Header.NextFreePage);
    PutU32(p + 29, Header.NextEndingPage);
    p[33] = Header.IndexCount;
    for (std::size_t i = 0; i < IndexSlotCount; ++i) {
        PutU32(p + RootPagesOffset + 4 * i, Header.RootPages[i]);
        PutU32(p + DataRootPagesOffset + 4 * i, Header.DataRootPages[i]);
    }
    p[290] = Header.IsDirty ? 1 : 0;
}

TIndexHeader DecodeIndexHeader(std::span<const std::uint8_t, IndexHeaderSize> In)
{
    const std::uint8_t* p = In.data();
    TIndexHeader Header;
    static_cast<TTableFilePrefix&>(Header) = DecodeTableFilePrefix(In.first<TableFilePrefixSize>());
    Header.EmptySpace1 = 0;  // reserved: never kept, never written back
    Header.NextFreePage = GetU32(p + 25);
    Header.NextEndingPage = GetU32(p + 29);
    Header.IndexCount = p[33];
    for (std::size_t i = 0; i < IndexSlotCount; ++i) {
        Header.RootPages[i] = GetU32(p + RootPagesOffset + 4 * i);
        Header.DataRootPages[i] = GetU32(p + DataRootPagesOffset + 4 * i);
    }
    Header.IsDirty = p[290] != 0;
    return Header;
}

}  // namespace cairn
