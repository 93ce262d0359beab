#pragma once
// Field data type and subtype codes as stored in a field definition, and the
// rules that derive a field's stored size from them.
//
//   code subtype  SQL name                    Length      DataSize
//    1     0      VARCHAR(n)                  1..512      n + 1
//    1    31      CHAR(n), CHARACTER(n)       1..512      n + 1
//    1    32      WIDECHAR(n)                 1..256      2n + 1
//    1    50      GUID                        (SQL layer) Length + 1
//    2            DATE                        0           4
//    3  0/22/26   BLOB / MEMO / GRAPHIC       0           8
//    4            BOOLEAN                     0           2
//    5            SMALLINT                    0           2
//    6   0/29     INTEGER / AUTOINC           0           4
//    7   0/21     FLOAT / MONEY               0           8
//    8            DECIMAL, NUMERIC            0           34
//    9            BYTES(n)                    1..512      n
//   10            TIME                        0           4
//   11            TIMESTAMP                   0           8
//   12            WORD                        0           2
//   15            VARBYTES(n)                 1..512      n
//   18            LARGEINT                    0           8
// Any other non-zero code stores Length bytes.

#include <cstdint>

namespace cairn {

inline constexpr std::uint8_t TypeChar = 1;
inline constexpr std::uint8_t TypeDate = 2;
inline constexpr std::uint8_t TypeBlob = 3;
inline constexpr std::uint8_t TypeBoolean = 4;
inline constexpr std::uint8_t TypeSmallInt = 5;
inline constexpr std::uint8_t TypeInteger = 6;
inline constexpr std::uint8_t TypeFloat = 7;
inline constexpr std::uint8_t TypeDecimal = 8;
inline constexpr std::uint8_t TypeBytes = 9;
inline constexpr std::uint8_t TypeTime = 10;
inline constexpr std::uint8_t TypeTimestamp = 11;
inline constexpr std::uint8_t TypeWord = 12;
inline constexpr std::uint8_t TypeVarBytes = 15;
inline constexpr std::uint8_t TypeLargeInt = 18;

inline constexpr std::uint8_t SubTypeNone = 0;
inline constexpr std::uint8_t SubTypeMoney = 21;
inline constexpr std::uint8_t SubTypeMemo = 22;
inline constexpr std::uint8_t SubTypeGraphic = 26;
inline constexpr std::uint8_t SubTypeAutoInc = 29;
inline constexpr std::uint8_t SubTypeFixedChar = 31;
inline constexpr std::uint8_t SubTypeWideChar = 32;
inline constexpr std::uint8_t SubTypeGuid = 50;
inline constexpr std::uint8_t SubTypeRecordHash = 100;

// Field numbers of the two hidden fields every table has.
inline constexpr std::uint16_t RecordIDFieldNum = 65535;
inline constexpr std::uint16_t RecordHashFieldNum = 65534;

inline constexpr std::uint16_t MaxCharLength = 512;
inline constexpr std::uint16_t MaxWideCharLength = 256;
inline constexpr std::uint16_t DecimalDataSize = 34;

// Types whose Length is declared by the user (character and byte types).
constexpr bool HasDeclaredLength(std::uint8_t type)
{
    return type == TypeChar || type == TypeBytes || type == TypeVarBytes;
}

constexpr std::uint16_t MaxDeclaredLength(std::uint8_t subType)
{
    return subType == SubTypeWideChar ? MaxWideCharLength : MaxCharLength;
}

constexpr std::uint16_t DataSizeOf(std::uint8_t type, std::uint8_t subType, std::uint16_t length)
{
    switch (type) {
    case TypeChar:
        return static_cast<std::uint16_t>((subType == SubTypeWideChar ? 2 * length : length) + 1);
    case TypeDate:
    case TypeInteger:
    case TypeTime:
        return 4;
    case TypeBlob:
    case TypeFloat:
    case TypeTimestamp:
    case TypeLargeInt:
        return 8;
    case TypeBoolean:
    case TypeSmallInt:
    case TypeWord:
        return 2;
    case TypeDecimal:
        return DecimalDataSize;
    default:
        return length;
    }
}

// The stored size a definition claims is the one its type gives, and the
// declared length stays in range (CHAR(65535) would wrap the 16-bit size).
constexpr bool StoredSizeFits(std::uint8_t type, std::uint8_t subType, std::uint16_t length, std::uint16_t dataSize)
{
    if (HasDeclaredLength(type) && length > MaxDeclaredLength(subType)) return false;
    return dataSize == DataSizeOf(type, subType, length);
}

// The subtypes that mean something for a type; every type knows 0.
constexpr bool IsKnownSubType(std::uint8_t type, std::uint8_t subType)
{
    if (subType == SubTypeNone) return true;
    switch (type) {
    case TypeChar: return subType == SubTypeFixedChar || subType == SubTypeWideChar || subType == SubTypeGuid;
    case TypeBlob: return subType == SubTypeMemo || subType == SubTypeGraphic;
    case TypeInteger: return subType == SubTypeAutoInc;
    case TypeFloat: return subType == SubTypeMoney;
    default: return false;
    }
}

constexpr bool IsAutoInc(std::uint8_t type, std::uint8_t subType)
{
    return type == TypeInteger && subType == SubTypeAutoInc;
}

}  // namespace cairn
