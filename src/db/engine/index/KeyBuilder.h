#pragma once
// Builds the key of one index from a record buffer (the cursor's GetKeyValues)
// and derives the index's key format.
//
// Key fields are given resolved: the caller (who owns the field definitions)
// passes the type, size and record offset of each. The hidden fields have no
// null indicator: RecordID (type INTEGER, 4 bytes at offset 5) and
// RecordHash (16 raw bytes at offset 9); use the Hidden*Field helpers.

#include <cstdint>
#include <span>
#include <vector>

#include "db/engine/index/IndexDefinition.h"
#include "db/engine/index/KeyEncoding.h"
#include "db/engine/index/KeyFormat.h"

namespace cairn {

struct TKeyFieldInfo {
    std::uint16_t FieldNum = 0;
    std::uint8_t DataType = 0;
    std::uint16_t DataSize = 0;
    std::uint16_t Offset = 0;  // of the null indicator; of the value for hidden fields
    bool Hidden = false;       // RecordID / RecordHash: no indicator, never null
    std::uint8_t SubType = 0;

    bool WideText() const { return DataType == TypeChar && SubType == SubTypeWideChar; }

    std::uint16_t SegmentLength() const { return static_cast<std::uint16_t>(KeyValueLength(DataType, DataSize) + 1); }
};

TKeyFieldInfo RecordIDKeyField();
TKeyFieldInfo RecordHashKeyField();

// Sum of the segment lengths, + 4 for a non-unique index (the record identifier suffix).
std::uint32_t ComputeKeySize(std::span<const TKeyFieldInfo> Fields, bool Unique);

class TKeyBuilder {
public:
    // Fields: one per key field of Definition, in order. Locale is the
    // table's character map, null for locale 0 (plain byte order).
    TKeyBuilder(const TIndexDefinition& Definition, std::vector<TKeyFieldInfo> Fields,
                const TLocaleCharMap* Locale = nullptr);

    const TKeyFormat& Format() const { return FFormat; }
    // Writes Format().KeySize bytes. Record must hold the whole record.
    void GetKeyValues(std::span<const std::uint8_t> Record, std::uint8_t* Key) const;
    std::vector<std::uint8_t> GetKeyValues(std::span<const std::uint8_t> Record) const;

private:
    std::vector<TKeyFieldInfo> FFields;
    const TLocaleCharMap* FUpperCase = nullptr;
    TKeyFormat FFormat;
};

}  // namespace cairn
