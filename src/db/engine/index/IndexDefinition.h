#pragma once
// One 768-byte index definition slot of the index file (32 slots from byte 512).
//
//   offset size field
//        0   61 IndexName            short string, capacity 60 ("" primary, "Sys Text" slot 31)
//       61    2 KeySize              bytes per key
//       63    1 KeyForeign           reserved, zero
//       64    1 KeyForeignRule       reserved, zero
//       65   61 KeyForeignTable      reserved, zero
//      126    1 KeyDescending        index declared descending
//      127    1 KeyCaseInsensitive   character segments stored in upper case
//      128    1 KeyUnique            no two keys equal (always 1 for the primary index)
//      129    1 KeyCompressionType   0 none, 1 leading bytes, 2 trailing zeros, 3 both
//      130    1 KeyFieldCount        0..128
//      131  128 KeyDescendingFields  one Boolean per key field
//      259  256 KeyFields            128 x u16 field numbers (65535 RecordID, 65534 RecordHash)
//      515    1 NoKeyStatistics      interior pages carry no subtree key counts
//      516    1 IndexChanged         in memory only
//      517    1 RemoveIndex          in memory only
//      518  250 EmptySpace           reserved, zero

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "db/engine/data/DataTypes.h"

namespace cairn {

inline constexpr std::size_t IndexDefinitionSize = 768;
inline constexpr std::size_t MaxKeyFields = 128;
inline constexpr std::size_t MaxIndexNameLength = 60;
inline constexpr std::size_t MaxSecondaryIndexes = 30;
inline constexpr std::size_t FullTextSlot = 31;
inline constexpr std::uint16_t MaxKeySize = 4106;
inline constexpr std::uint16_t FullTextKeySize = 68;
inline constexpr char FullTextIndexName[] = "Sys Text";

enum TKeyCompression : std::uint8_t {
    kcNone = 0,
    kcDuplicateBytes = 1,
    kcTrailingZeros = 2,
    kcFull = 3,
};

struct TIndexDefinition {
    std::string IndexName;
    std::uint16_t KeySize = 0;
    bool KeyDescending = false;
    bool KeyCaseInsensitive = false;
    bool KeyUnique = false;
    std::uint8_t KeyCompressionType = kcNone;
    std::uint8_t KeyFieldCount = 0;
    std::array<bool, MaxKeyFields> KeyDescendingFields{};
    std::array<std::uint16_t, MaxKeyFields> KeyFields{};
    bool NoKeyStatistics = false;
    bool IndexChanged = false;
    bool RemoveIndex = false;

    bool operator==(const TIndexDefinition&) const = default;
};

void EncodeIndexDefinition(const TIndexDefinition& Definition, std::span<std::uint8_t, IndexDefinitionSize> Out);
TIndexDefinition DecodeIndexDefinition(std::span<const std::uint8_t, IndexDefinitionSize> In);

// Slot 0 of a table without primary key fields: unique, uncompressed, keyed
// on the hidden RecordID (5-byte key).
TIndexDefinition MakeAutoPrimaryIndex();
// Slot 31 with the given text-indexed fields (character or MEMO fields).
TIndexDefinition MakeFullTextDefinition(std::span<const std::uint16_t> TextFields = {});

}  // namespace cairn
