#pragma once
// The complete structure of a table as CREATE TABLE and ALTER TABLE hand it
// to the cursor: the settings of the data header, the field definitions and
// the 32 index slots (0 primary, 1 to IndexCount secondary, 31 full text).

#include "db/engine/data/FieldDefinition.h"
#include "db/engine/index/IndexDefinition.h"
#include "db/engine/index/IndexHeader.h"

#include "db/engine/core/DataEngine.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cairn {

struct TTableStructure {
    std::int32_t LocaleID = 0;
    std::uint16_t UserMajorVersion = 1;
    std::uint16_t UserMinorVersion = 0;
    std::int32_t LastAutoInc = -1;  // -1: 0 for a new table, the current value on a restructure
    std::int32_t BlobBlockSize = 512;
    std::int32_t IndexPageSize = 4096;
    std::string Description;
    bool Encrypted = false;
    std::string Password;  // a secret: never logged
    std::vector<TFieldDefinition> Fields;
    std::array<TIndexDefinition, IndexSlotCount> Indexes{};
    std::size_t IndexCount = 0;  // secondary indexes
};

// Checks a structure before any file is touched, in this order: the table
// settings (sizes rounded up to a multiple of 8 and stored back; 10015,
// 15878, 9492, 9487, 9498), each field definition (10038, 10000, 10006;
// sizes and offsets stored back), then the index slots (10022, 10027,
// 10023, 12292, 10026; key sizes stored back). TableName is the name errors show.
void ValidateTableStructure(TDataEngine& Engine, const std::string& TableName, TTableStructure& Structure);

// The work a restructure does, from the least to the most.
enum class TAlterKind : std::uint8_t { HeaderOnly,
                                       IndexRebuild,
                                       FullRebuild };

// Whether two index definitions give the same tree (their names aside).
bool SameIndexTree(const TIndexDefinition& A, const TIndexDefinition& B);

// Why a restructure could not carry a value over.
enum class TDataLossCause : std::uint8_t {
    dlUnknown = 0,
    dlKeyViolation = 1,
    dlValidityCheckFail = 2,
    dlFieldDeletion = 3,
    dlFieldConversion = 4,
};

}  // namespace cairn
