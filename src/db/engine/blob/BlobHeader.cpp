#include "db/engine/blob/BlobHeader.h"

#include <algorithm>

#include "db/engine/data/ByteCoding.h"

namespace cairn {

void EncodeBlobHeader(const TBlobHeader& Header, std::span<std::uint8_t, BlobHeaderSize> Out)
{
    std::uint8_t* p = Out.data();
    PutU32(p + 0, Header.UpdateStamp);
    PutU32(p + 4, Header.EmptySpace1);
    p[8] = Header.VersionNum;
    std::copy(Header.FileSignature.begin(), Header.FileSignature.end(), p + 9);
    PutI32(p + 25, Header.NextFreeBlock);
    PutI32(p + 29, Header.NextEndingBlock);
    p[33] = Header.IsDirty ? 1 : 0;
    std::copy(Header.EmptySpace.begin(), Header.EmptySpace.end(), p + 34);
}

TBlobHeader DecodeBlobHeader(std::span<const std::uint8_t, BlobHeaderSize> In)
{
    const std::uint8_t* p = In.data();
    TBlobHeader Header;
    Header.UpdateStamp = GetU32(p + 0);
    Header.EmptySpace1 = GetU32(p + 4);
    Header.VersionNum = p[8];
    std::copy(p + 9, p + 25, Header.FileSignature.begin());
    Header.NextFreeBlock = GetI32(p + 25);
    Header.NextEndingBlock = GetI32(p + 29);
    Header.IsDirty = p[33] != 0;
    std::copy(p + 34, p + BlobHeaderSize, Header.EmptySpace.begin());
    return Header;
}

}  // namespace cairn
