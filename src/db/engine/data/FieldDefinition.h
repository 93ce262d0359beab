#pragma once
// One field definition, 768 bytes; the same record serves in memory, in the
// data file (slot i at 512 + 768 * (i - 1)) and in the cursor.
//
//   offset size field                meaning
//     0     2   FieldNum             equal to the position; 65535/65534 hidden
//     2    61   FieldName            short string, capacity 60
//    63   101   Description          short string, capacity 100
//   164     1   DataType             type code (DataTypes.h)
//   165     1   SubType              subtype code
//   166     2   Length               declared length of character/byte types
//   168     1   Decimals             scale of DECIMAL
//   169     2   DataSize             value bytes in the record (derived)
//   171     1   DataDecimals         copy of Decimals (derived)
//   172     2   Offset               offset of the null indicator in the record
//   174     1   Required             a value must be present
//   175     1   CharCase             0 unchanged, 1 lower case, 2 upper case
//   176   101   Minimum              short string, minimum value as text
//   277   101   Maximum              short string, maximum value as text
//   378   101   Default              short string, default value as text
//   479     1   Compression          BLOB fields: 0 none, 1..9 level
//   480     1   ExpressionField      computed field (query results only)
//   481     4   ExpressionTokens     in-memory reference, zero in files
//   485     1   Hidden               hidden from the user (query results)
//   486   101   FieldOrigin          short string, stored unchanged
//   587     2   OriginFieldNum       stored unchanged
//   589     2   FieldPos             in memory: position of the last lookup
//   591   101   FieldDatabaseOrigin  short string, stored unchanged
//   692    76   EmptySpace           reserved, zero
// 16-bit fields are unsigned little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cairn {

inline constexpr std::size_t FieldDefinitionSize = 768;
inline constexpr std::size_t FieldNameCapacity = 60;
inline constexpr std::size_t FieldTextCapacity = 100;
inline constexpr std::uint16_t MaxFieldCount = 1024;
inline constexpr std::uint16_t MaxBlobFieldCount = 128;
// The first stored field's null indicator follows status, slot number,
// record identifier and record hash.
inline constexpr std::uint16_t FirstFieldOffset = 25;

struct TFieldDefinition {
    std::uint16_t FieldNum = 0;
    std::string FieldName;
    std::string Description;
    std::uint8_t DataType = 0;
    std::uint8_t SubType = 0;
    std::uint16_t Length = 0;
    std::uint8_t Decimals = 0;
    std::uint16_t DataSize = 0;
    std::uint8_t DataDecimals = 0;
    std::uint16_t Offset = 0;
    std::uint8_t Required = 0;  // 0 or 1; kept as stored, so that a check sees any other value
    std::uint8_t CharCase = 0;
    std::string Minimum;
    std::string Maximum;
    std::string Default;
    std::uint8_t Compression = 0;
    bool ExpressionField = false;
    std::uint32_t ExpressionTokens = 0;
    bool Hidden = false;
    std::string FieldOrigin;
    std::uint16_t OriginFieldNum = 0;
    std::uint16_t FieldPos = 0;
    std::string FieldDatabaseOrigin;
    std::array<std::uint8_t, 76> EmptySpace{};

    bool operator==(const TFieldDefinition&) const = default;
};

void EncodeFieldDefinition(const TFieldDefinition& field, std::span<std::uint8_t, FieldDefinitionSize> out);
TFieldDefinition DecodeFieldDefinition(std::span<const std::uint8_t, FieldDefinitionSize> in);

// The two hidden fields every table has; they have no null indicator.
TFieldDefinition MakeRecordIDField();
TFieldDefinition MakeRecordHashField();

}  // namespace cairn
