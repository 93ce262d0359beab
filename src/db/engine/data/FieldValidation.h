#pragma once
// Validation and layout of the field definitions of a new or restructured
// table, run before any file is touched. Shared by table creation and the
// header checks of the data file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/FieldDefinition.h"

namespace cairn {

inline constexpr std::uint32_t MaxRecordLength = 65534;

// A letter A-Z/a-z, '_' or a character 128 to 254.
bool IsValidNameStart(char c);

// The running length rounded up to a multiple of 8.
constexpr std::uint32_t RoundedRecordLength(std::uint32_t runningLength)
{
    return (runningLength + 7u) & ~7u;
}

// The table-wide settings of a new or restructured table.
struct TTableSettings {
    std::int32_t LocaleID = 0;
    std::int32_t IndexPageSize = 4096;
    std::int32_t BlobBlockSize = 512;
    bool Encrypted = false;
    std::string Password;  // a secret: never logged
    std::size_t FieldCount = 0;
    std::size_t IndexCount = 0;  // secondary indexes
};

// Rounds the index page size and the BLOB block size up to a multiple of 8
// (stored back), then checks, in this order: an enciphered table's password,
// trimmed, has 1 to 128 characters (10015); the locale is 0 or installed
// (15878); 1 to 1024 fields (9492); pages of 1024 to 16384 bytes and at most
// 30 secondary indexes (9487); BLOB blocks of 64 to 65536 bytes (9498).
void ValidateTableSettings(TDataEngine& engine, const std::string& tableName, TTableSettings& settings);

// Checks each definition in order and fixes its place in the record:
//  - the name is trimmed of blanks and stored back; it must not be empty,
//    RecordID or RecordHash, must start with a valid character, have at most
//    60 characters and differ (ignoring case) from the others: 10038;
//  - field numbers other than 65535/65534 must be distinct: 10000;
//  - the data type must not be 0: 10000;
//  - character and byte types need a length of 1 to 512 (256 for WIDECHAR):
//    10000; every other type gets length 0;
//  - default, minimum and maximum texts must be valid for the type: 10006;
//  - compression must be 0, or 1 to 9 on a BLOB field: 10000;
//  - computed fields are refused: 10000;
//  - decimals are cleared unless DECIMAL; DataSize and DataDecimals are
//    derived; offsets run from 25, each field taking DataSize + 1 bytes.
// A record longer than 65534 bytes raises 9477.
void ValidateFieldDefinitions(TDataEngine& engine, const std::string& tableName,
                              std::vector<TFieldDefinition>& fields);

}  // namespace cairn
