#pragma once
// The statement kinds and their codes, which callers read to attach the right
// events to a statement, and the name of each.

#include <cstdint>
#include <string>

namespace cairn {

enum TStatementCode : std::uint8_t {
    scSelect = 1,
    scInsert,
    scUpdate,
    scDelete,
    scCreateTable,
    scAlterTable,
    scEmptyTable,
    scOptimizeTable,
    scExportTable,
    scImportTable,
    scVerifyTable,
    scRepairTable,
    scUpgradeTable,
    scDropTable,
    scRenameTable,
    scCreateIndex,
    scDropIndex,
    scStartTransaction,
    scRollback,
    scCommit,
    scBackup,
    scRestore,
};

// "SELECT" ... "COMMIT", "BACKUP", "RESTORE"; "UNKNOWN" for any other code
// (from the table of statement kinds, StatementTable.h).
std::string StatementTypeName(std::uint8_t Code);

}  // namespace cairn
