#pragma once
// How a directory hands out, takes back, creates, deletes and renames its
// shared table objects. These work on the directory's sorted table list (one
// object per table name, found without regard to case).
//
// 11013 ("Access denied to table or backup file") when an exclusive open
// meets a table in use (or an exclusive object meets any open), when a table
// in use is to be created, deleted or renamed, and when the folder is
// read-only. Table names longer than 60 characters are refused (11010 on
// opening, 11013 on creating), never cut to a name another table may have.

#include "db/engine/table/DataTable.h"

#include <string>

namespace cairn {

struct TTableOpenOptions {
    bool Exclusive = false;
    bool Temporary = false;
    bool ResultSet = false;
    bool SourceTable = false;
    bool SystemOpen = false;
    bool DoHeaderChecks = true;
    // A missing index file is recreated; false leaves its primary index to a
    // repair that rebuilds every index anyway, instead of building it twice.
    bool RebuildMissingIndex = true;
    std::string ErrorTableName;  // the name errors show, when not the table's own
};

TDataTable& OpenDataTable(TDataDirectory& Directory, const std::string& TableName,
                          const TTableOpenOptions& Options = {});
// 11010 for an object the directory does not hold.
void CloseDataTable(TDataDirectory& Directory, TDataTable& Table, bool FreeIfTemporary,
                    const TTableOpenOptions& Options = {});
// The new table is open, exclusive, with one user.
TDataTable& CreateDataTable(TDataDirectory& Directory, const std::string& TableName, bool IsTemporary,
                            const TTableDefinition& Definition);
void DeleteDataTable(TDataDirectory& Directory, const std::string& TableName);
void RenameDataTable(TDataDirectory& Directory, const std::string& TableName, TDataDirectory& NewDirectory,
                     const std::string& NewTableName, bool BackupExtensions);

// A transaction over the directory's tables: each table opened (or opened
// again) while it runs joins it (TDataTable::StartTransaction: its
// transaction byte is held and nothing of it is written) and stays in the
// list, open, until the end. The commit writes the tables one after another,
// each in one journalled flush; when one fails, the ones after it are rolled
// back and the error passes on. A commit over several tables is therefore
// not one step: a process killed between two of them leaves the first
// committed and the rest as they were, each table sound. The end frees the
// objects nobody uses any longer, as closing them would have.
void StartDirectoryTransaction(TDataDirectory& Directory);
void CommitDirectoryTransaction(TDataDirectory& Directory);
// Never raises: every table's held-back changes are dropped.
void RollbackDirectoryTransaction(TDataDirectory& Directory) noexcept;

}  // namespace cairn
