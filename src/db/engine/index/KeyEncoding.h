#pragma once
// Order-preserving forms of field values inside keys, so that keys compare as
// plain unsigned bytes (except collated text). Value bytes come in the
// record's little-endian encoding; the forms are big-endian:
//
//   character (1)                 zero-terminated text, zero-padded (upper case when asked)
//   WIDECHAR (1/32)               UTF-16 units up to a zero unit, big-endian, zero-padded
//   DATE, INTEGER, AUTOINC, TIME  4 bytes, sign bit inverted
//   SMALLINT (5)                  2 bytes, sign bit inverted
//   BOOLEAN, WORD (4, 12)         2 bytes
//   FLOAT, MONEY, TIMESTAMP       8 bytes of the double; >= 0: sign bit set, < 0: all bits inverted
//   DECIMAL (8)                   fixed point, 4 decimals, as a 64-bit integer, sign bit inverted
//   LARGEINT (18)                 8 bytes, sign bit inverted
//   BYTES, VARBYTES (9, 15)       raw bytes

#include <cstdint>

#include "db/engine/core/Locale.h"
#include "db/engine/data/DataTypes.h"

namespace cairn {

// Bytes the value takes inside a key segment (after the indicator byte).
std::uint16_t KeyValueLength(std::uint8_t DataType, std::uint16_t DataSize);

// True for the types that can be key fields (every type but BLOB).
bool IsIndexableType(std::uint8_t DataType);

// Writes KeyValueLength bytes to Out from DataSize value bytes. UpperCase,
// when given, maps the characters of character fields (case-insensitive
// indexes). A damaged DECIMAL value encodes as zero.
void EncodeKeyValue(std::uint8_t DataType, const std::uint8_t* Value, std::uint16_t DataSize, std::uint8_t* Out,
                    const TLocaleCharMap* UpperCase = nullptr);

// The form of a WIDECHAR value area (UTF-16LE units, DataSize = 2n + 1).
// UpperCase maps the units below 256.
void EncodeKeyWideText(const std::uint8_t* Value, std::uint16_t DataSize, std::uint8_t* Out,
                       const TLocaleCharMap* UpperCase = nullptr);

// The INTEGER form of a 32-bit value (the record identifier suffix).
void EncodeKeyInteger(std::int32_t Value, std::uint8_t* Out);
void EncodeKeyDouble(double Value, std::uint8_t* Out);

}  // namespace cairn
