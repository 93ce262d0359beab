#pragma once
// Validation of the index definitions of a new or restructured table, run
// before any file is touched. The index file runs the key-field rule on every
// index it adds; a restructure checks the whole set beforehand with the same
// rule, so no structure that passes here can be refused (or make a tree
// unusable) later.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/FieldDefinition.h"
#include "db/engine/index/IndexDefinition.h"
#include "db/engine/index/IndexHeader.h"

namespace cairn {

// What is wrong with an index's key fields: Code 0 when nothing is.
// FieldName names the field at fault (its number for an unknown field).
struct TKeyFieldFault {
    std::uint16_t Code = 0;
    std::string FieldName;
};

// The key fields must name fields of Fields (or RecordID/RecordHash), no
// BLOB field (12292), at most 128 (9487), and give a key size, the
// non-unique suffix counted, of 1 to MaximumKeySize(PageSize) (10026); the
// compression type must be known (10026).
TKeyFieldFault CheckKeyFields(const TIndexDefinition& Definition, const std::vector<TFieldDefinition>& Fields,
                              std::uint32_t PageSize);

// Checks and completes slots 0 to IndexCount of Indexes against Fields:
// slot 0 loses its name, becomes unique, and without key fields becomes the
// automatic primary index; a secondary name is trimmed and must be valid
// (10022) and unique (10027); the key fields must pass CheckKeyFields. Key
// field count and key size are stored. Slot 31 gets its fixed name and key
// size. Errors name TableName, and "Primary" for slot 0.
void ValidateIndexDefinitions(TDataEngine& Engine, const std::string& TableName,
                              const std::vector<TFieldDefinition>& Fields,
                              std::array<TIndexDefinition, IndexSlotCount>& Indexes, std::size_t IndexCount,
                              std::uint32_t PageSize);

}  // namespace cairn
