#pragma once
// The 512-byte header at offset 0 of every data file. Never enciphered.
//
//   offset size field              meaning
//     0     4   UpdateStamp        +1 on every header write and stamp update
//     4     4   EmptySpace1        reserved, zero
//     8     1   VersionNum         format version, 6
//     9    16   FileSignature      MD5 digest of the engine signature text
//    25     4   NextFreeRecord     head of the free-slot chain, 0 = none
//    29     4   NextEndingRecord   number the next appended slot gets
//    33     4   LastRecordID       last record identifier handed out
//    37     4   LastAutoIncID      last auto-increment value
//    41     4   RecordCount        active records
//    45     2   RecordLength       bytes per slot (unsigned)
//    47     2   FieldCount         field definitions, 1..1024 (unsigned)
//    49     2   BlobFieldCount     BLOB fields, at most 128 (unsigned)
//    51     4   BlobBlockSize      bytes per BLOB block
//    55     4   LastBlobSignature  last BLOB signature handed out
//    59     4   IndexPageSize      bytes per index page
//    63     8   LastUpdated        local day count since 1899-12-30, minus 693594
//    71   101   Description        short string, capacity 100
//   172     1   Encrypted          1 when the table is enciphered
//   173    16   Digest             password check value, zero when plain
//   189     4   LocaleID           collation locale, 0 = byte order
//   193     2   UserMajorVersion   application-defined (unsigned)
//   195     2   UserMinorVersion   application-defined (unsigned)
//   197     1   IsDirty            written as it was; readers clear it
//   198   314   EmptySpace2        reserved, zero
// Integers are little-endian two's complement; the double is IEEE 754. The
// first four fields are the prefix every table file shares (TableFilePrefix.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "db/engine/core/Md5.h"
#include "db/engine/data/TableFilePrefix.h"

namespace cairn {

inline constexpr std::size_t DataHeaderSize = 512;
inline constexpr std::size_t DescriptionCapacity = 100;
// Day count from 0001-01-01 (day 1) to 1899-12-30, the origin of date-times.
inline constexpr std::int32_t DateDelta = 693594;

struct TDataHeader : TTableFilePrefix {
    std::int32_t NextFreeRecord = 0;
    std::int32_t NextEndingRecord = 0;
    std::int32_t LastRecordID = 0;
    std::int32_t LastAutoIncID = 0;
    std::int32_t RecordCount = 0;
    std::uint16_t RecordLength = 0;
    std::uint16_t FieldCount = 0;
    std::uint16_t BlobFieldCount = 0;
    std::int32_t BlobBlockSize = 0;
    std::int32_t LastBlobSignature = 0;
    std::int32_t IndexPageSize = 0;
    double LastUpdated = 0.0;
    std::string Description;
    bool Encrypted = false;
    TMd5Digest Digest{};
    std::int32_t LocaleID = 0;
    std::uint16_t UserMajorVersion = 0;
    std::uint16_t UserMinorVersion = 0;
    bool IsDirty = false;
    std::array<std::uint8_t, 314> EmptySpace2{};
};

void EncodeDataHeader(const TDataHeader& header, std::span<std::uint8_t, DataHeaderSize> out);
TDataHeader DecodeDataHeader(std::span<const std::uint8_t, DataHeaderSize> in);

}  // namespace cairn
