#pragma once
// What CREATE TABLE and ALTER TABLE parse into besides the table's name: the
// column and index items and the options of the whole table. An option not
// written keeps its Set flag false and the table's own value stands (for
// CREATE that of a new structure).

#include "db/sql/StatementObjects.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cairn {

using TCharSet = std::bitset<256>;

struct TTableDefinitionClauses {
    std::vector<std::unique_ptr<TCreateField>> Fields;
    std::vector<std::unique_ptr<TCreateIndex>> Indexes;
    std::unique_ptr<TCreateIndex> TextIndex;
    std::vector<std::string> StopWords;
    bool StopWordsSet = false;
    TCharSet SpaceChars;
    bool SpaceCharsSet = false;
    TCharSet IncludeChars;
    bool IncludeCharsSet = false;
    std::string Description;
    bool DescriptionSet = false;
    std::int32_t IndexPageSize = 4096;
    bool IndexPageSizeSet = false;
    std::int32_t BlobBlockSize = 512;
    bool BlobBlockSizeSet = false;
    std::int32_t LocaleID = 0;
    bool LocaleIDSet = false;
    bool Encrypted = false;
    std::string EncryptionPassword;
    bool EncryptedSet = false;
    std::uint16_t UserMajorVersion = 1;
    bool UserMajorVersionSet = false;
    std::uint16_t UserMinorVersion = 0;
    bool UserMinorVersionSet = false;
    std::int32_t LastAutoInc = -1;  // -1 keeps the table's counter
    bool NoBackups = false;
    // ALTER: an item or option that changes the table's structure was given.
    bool StructureAltered = false;
};

}  // namespace cairn
