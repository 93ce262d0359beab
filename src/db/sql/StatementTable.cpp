#include "db/sql/StatementTable.h"

#include "db/sql/DataQuery.h"

#include <algorithm>
#include <array>

namespace cairn {

std::span<const TStatementKind> StatementKindTable()
{
    using Q = TDataQuery;
    static constexpr std::array<TStatementKind, 22> Kinds = {{
        {scSelect, "SELECT", "SELECT", "", true, false, &Q::ParseSelect, nullptr, &Q::ExecuteSelect},
        {scInsert, "INSERT", "INSERT", "", true, false, &Q::ParseInsert, nullptr, &Q::ExecuteInsert},
        {scUpdate, "UPDATE", "UPDATE", "", true, false, &Q::ParseUpdate, nullptr, &Q::ExecuteUpdate},
        {scDelete, "DELETE", "DELETE", "", true, false, &Q::ParseDelete, nullptr, &Q::ExecuteDelete},
        {scCreateTable, "CREATE TABLE", "CREATE", "TABLE", true, true, &Q::ParseCreateTable, &Q::PrepareCreateTable,
         &Q::ExecuteCreateTable},
        {scCreateIndex, "CREATE INDEX", "CREATE", "INDEX UNIQUE NOCASE", true, true, nullptr, nullptr, nullptr},
        {scAlterTable, "ALTER TABLE", "ALTER", "TABLE", true, true, &Q::ParseAlterTable, &Q::PrepareAlterTable,
         &Q::ExecuteAlterTable},
        {scDropTable, "DROP TABLE", "DROP", "TABLE", true, true, nullptr, nullptr, nullptr},
        {scDropIndex, "DROP INDEX", "DROP", "INDEX", true, true, nullptr, nullptr, nullptr},
        {scRenameTable, "RENAME TABLE", "RENAME", "TABLE", true, true, nullptr, nullptr, nullptr},
        {scEmptyTable, "EMPTY TABLE", "EMPTY", "TABLE", true, true, &Q::ParseEmptyTable, nullptr, &Q::ExecuteEmptyTable},
        {scOptimizeTable, "OPTIMIZE TABLE", "OPTIMIZE", "TABLE", true, true, nullptr, nullptr, nullptr},
        // Shared unless the statement says EXCLUSIVE: an export only reads.
        {scExportTable, "EXPORT TABLE", "EXPORT", "TABLE", true, false, &Q::ParseExportTable, nullptr,
         &Q::ExecuteExportTable},
        {scImportTable, "IMPORT TABLE", "IMPORT", "TABLE", true, true, nullptr, nullptr, nullptr},
        {scVerifyTable, "VERIFY TABLE", "VERIFY", "TABLE", true, true, nullptr, nullptr, nullptr},
        {scRepairTable, "REPAIR TABLE", "REPAIR", "TABLE", true, true, nullptr, nullptr, nullptr},
        {scUpgradeTable, "UPGRADE TABLE", "UPGRADE", "TABLE", true, true, nullptr, nullptr, nullptr},
        {scStartTransaction, "START TRANSACTION", "START", "TRANSACTION", false, false, &Q::ParseTransactionStatement,
         &Q::PrepareTransactionStatement, &Q::ExecuteStartTransaction},
        {scRollback, "ROLLBACK", "ROLLBACK", "", false, false, &Q::ParseTransactionStatement,
         &Q::PrepareTransactionStatement, &Q::ExecuteRollback},
        {scCommit, "COMMIT", "COMMIT", "", false, false, &Q::ParseTransactionStatement, &Q::PrepareTransactionStatement,
         &Q::ExecuteCommit},
        {scBackup, "BACKUP", "", "", false, false, nullptr, nullptr, nullptr},
        {scRestore, "RESTORE", "", "", false, false, nullptr, nullptr, nullptr},
    }};
    return Kinds;
}

const TStatementKind* FindStatementKind(std::uint8_t Code)
{
    const auto kinds = StatementKindTable();
    const auto found = std::find_if(kinds.begin(), kinds.end(), [Code](const auto& Kind) { return Kind.Code == Code; });
    return found == kinds.end() ? nullptr : &*found;
}

std::string StatementTypeName(std::uint8_t Code)
{
    const TStatementKind* kind = FindStatementKind(Code);
    return kind == nullptr ? "UNKNOWN" : std::string(kind->Name);
}

}  // namespace cairn
