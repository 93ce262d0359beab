/*
 * Maps a statement code to its display name through a table that must stay in the order of
 * TStatementCode.
 */
#include "db/sql/StatementKinds.h"

#include <array>

namespace cairn {

std::string StatementTypeName(std::uint8_t Code)
{
    static constexpr std::array<const char*, 22> Names = {
        "SELECT", "INSERT", "UPDATE", "DELETE", "CREATE TABLE", "ALTER TABLE", "EMPTY TABLE",
        "OPTIMIZE TABLE", "EXPORT TABLE", "IMPORT TABLE", "VERIFY TABLE", "REPAIR TABLE", "UPGRADE TABLE",
        "DROP TABLE", "RENAME TABLE", "CREATE INDEX", "DROP INDEX", "START TRANSACTION", "ROLLBACK",
        "COMMIT", "BACKUP", "RESTORE",
    };
    // Codes start at 1, so 0 must be refused before the subtraction; 22 is the last valid code and
    // gives "RESTORE".
    if (Code < 1 || Code > Names.size()) return "UNKNOWN";
    return Names[Code - 1];
}

}  // namespace cairn
