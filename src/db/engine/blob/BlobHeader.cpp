/*
 * Converts the BLOB file header between its struct and its 512 disk bytes, placing each field at a
 * fixed offset and leaving the shared first 25 bytes to the table file prefix functions.
 */
#include "db/engine/blob/BlobHeader.h"

#include <algorithm>

#include "db/engine/data/ByteCoding.h"

namespace cairn {

void EncodeBlobHeader(const TBlobHeader& Header, std::span<std::uint8_t, BlobHeaderSize> Out)
{
    std::uint8_t* p = Out.data();
    EncodeTableFilePrefix(Header, Out.first<TableFilePrefixSize>());
    PutI32(p + 25, Header.NextFreeBlock);
    PutI32(p + 29, Header.NextEndingBlock);
    p[33] = Header.IsDirty ? 1 : 0;
    std::copy(Header.EmptySpace.begin(), Header.EmptySpace.end(), p + 34);
}

TBlobHeader DecodeBlobHeader(std::span<const std::uint8_t, BlobHeaderSize> In)
{
    const std::uint8_t* p = In.data();
    TBlobHeader Header;
    static_cast<TTableFilePrefix&>(Header) = DecodeTableFilePrefix(In.first<TableFilePrefixSize>());
    Header.NextFreeBlock = GetI32(p + 25);
    Header.NextEndingBlock = GetI32(p + 29);
    // Any nonzero byte counts as dirty, so a header read with 7 here is written back with 1.
    Header.IsDirty = p[33] != 0;
    std::copy(p + 34, p + BlobHeaderSize, Header.EmptySpace.begin());
    return Header;
}

}  // namespace cairn
