#include "db/engine/index/IndexHeader.h"

#include <algorithm>

#include "db/engine/data/ByteCoding.h"

namespace cairn {

namespace {
constexpr std::size_t RootPagesOffset = 34;
constexpr std::size_t DataRootPagesOffset = 162;
}  // namespace

void EncodeIndexHeader(const TIndexHeader& Header, std::span<std::uint8_t, IndexHeaderSize> Out)
{
    std::uint8_t* p = Out.data();
    std::fill(Out.begin(), Out.end(), std::uint8_t{0});
    PutU32(p + 0, Header.UpdateStamp);
    p[8] = Header.VersionNum;
    std::copy(Header.FileSignature.begin(), Header.FileSignature.end(), p + 9);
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
    Header.UpdateStamp = GetU32(p + 0);
    Header.VersionNum = p[8];
    std::copy(p + 9, p + 25, Header.FileSignature.begin());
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
