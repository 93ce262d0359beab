/*
 * Converts the 512-byte table header between its packed form on disk and TDataHeader. Both
 * functions use the same fixed byte offsets, so a change to one needs the same change in the
 * other. Numbers are coded byte by byte because many offsets are odd and a struct in memory would
 * be padded differently. Neither function checks the values.
 */
#include "db/engine/data/DataHeader.h"

#include <algorithm>

#include "db/engine/data/ByteCoding.h"

namespace cairn {

void EncodeDataHeader(const TDataHeader& h, std::span<std::uint8_t, DataHeaderSize> out)
{
    std::uint8_t* p = out.data();
    EncodeTableFilePrefix(h, out.first<TableFilePrefixSize>());
    PutI32(p + 25, h.NextFreeRecord);
    PutI32(p + 29, h.NextEndingRecord);
    PutI32(p + 33, h.LastRecordID);
    PutI32(p + 37, h.LastAutoIncID);
    PutI32(p + 41, h.RecordCount);
    PutU16(p + 45, h.RecordLength);
    PutU16(p + 47, h.FieldCount);
    PutU16(p + 49, h.BlobFieldCount);
    PutI32(p + 51, h.BlobBlockSize);
    PutI32(p + 55, h.LastBlobSignature);
    PutI32(p + 59, h.IndexPageSize);
    PutDouble(p + 63, h.LastUpdated);
    // The text has the 101 bytes from 71 to 171; a larger capacity would run into the flag at 172.
    PutShortString(p + 71, DescriptionCapacity, h.Description);
    p[172] = h.Encrypted ? 1 : 0;
    std::copy(h.Digest.begin(), h.Digest.end(), p + 173);
    PutI32(p + 189, h.LocaleID);
    PutU16(p + 193, h.UserMajorVersion);
    PutU16(p + 195, h.UserMinorVersion);
    p[197] = h.IsDirty ? 1 : 0;
    // The unused rest, 314 bytes, is carried along so that reading and writing back preserves it.
    std::copy(h.EmptySpace2.begin(), h.EmptySpace2.end(), p + 198);
}

TDataHeader DecodeDataHeader(std::span<const std::uint8_t, DataHeaderSize> in)
{
    const std::uint8_t* p = in.data();
    TDataHeader h;
    // The reference cast assigns only the base part; without the ampersand a temporary would be
    // filled.
    static_cast<TTableFilePrefix&>(h) = DecodeTableFilePrefix(in.first<TableFilePrefixSize>());
    h.NextFreeRecord = GetI32(p + 25);
    h.NextEndingRecord = GetI32(p + 29);
    h.LastRecordID = GetI32(p + 33);
    h.LastAutoIncID = GetI32(p + 37);
    h.RecordCount = GetI32(p + 41);
    h.RecordLength = GetU16(p + 45);
    h.FieldCount = GetU16(p + 47);
    h.BlobFieldCount = GetU16(p + 49);
    h.BlobBlockSize = GetI32(p + 51);
    h.LastBlobSignature = GetI32(p + 55);
    h.IndexPageSize = GetI32(p + 59);
    h.LastUpdated = GetDouble(p + 63);
    h.Description = GetShortString(p + 71, DescriptionCapacity);
    // A byte other than 0 counts as true, but is written back as 1.
    h.Encrypted = p[172] != 0;
    std::copy(p + 173, p + 189, h.Digest.begin());
    h.LocaleID = GetI32(p + 189);
    h.UserMajorVersion = GetU16(p + 193);
    h.UserMinorVersion = GetU16(p + 195);
    h.IsDirty = p[197] != 0;
    std::copy(p + 198, p + 512, h.EmptySpace2.begin());
    return h;
}

}  // namespace cairn
