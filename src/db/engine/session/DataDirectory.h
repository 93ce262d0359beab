#pragma once
// TDataDirectory: a folder of tables opened in one session. Each table is a
// data file, an index file and, with BLOB fields, a BLOB file. The directory
// owns the folder's lock-file manager, the session's shared table objects of
// this folder (sorted by name, found without regard to case), and knows the
// cursors and statements working in it.
//
// A directory whose lock file could not be opened for writing is read-only:
// creating, renaming or deleting a table raises 11013 (CheckNotReadOnly), and
// its tables open for reading only.
//
// Ownership: made and freed by its session (TDataSession::OpenDataDirectory
// and CloseDataDirectory); freeing it frees its tables and closes the lock
// file. Not thread-safe: used by its session's thread.

#include "db/engine/core/SafeObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cairn {

class TDataDirectoryLocks;
class TDataEngine;
class TDataSession;

// What the directory knows of a shared table object: its name, and that
// freeing it closes it. The table layer builds the object itself.
class TDataTableBase {
public:
    TDataTableBase() = default;
    TDataTableBase(const TDataTableBase&) = delete;
    TDataTableBase& operator=(const TDataTableBase&) = delete;
    virtual ~TDataTableBase() = default;
    virtual const std::string& DataTableName() const = 0;
};

inline constexpr std::size_t MaxDataDirectoryNameLength = 60;

// Names, without folder and extension, of the data files in Folder ("" for
// the current folder, or ending in '/'), in the order the file system lists
// them.
std::vector<std::string> FolderTableNames(TDataEngine& Engine, const std::string& Folder);

class TDataDirectory : public TSafeObject {
public:
    // Keeps the first 60 characters of the name; NewDirectory is empty (the
    // current folder) or ends in '/'. Opens the lock file.
    TDataDirectory(TDataSession& Owner, const std::string& NewName, std::string NewDirectory,
                   bool InMemory = false);
    ~TDataDirectory() override;

    TDataSession& DataSession() const { return FDataSession; }
    TDataEngine& DataEngine() const;
    const std::string& Name() const { return FName; }
    const std::string& Directory() const { return FDirectory; }
    bool InMemory() const { return FInMemory; }
    // The name errors use: the folder without its trailing '/'.
    std::string DatabaseName() const;
    bool ReadOnly() const { return FReadOnly; }
    TDataDirectoryLocks& Locks() { return *FLocks; }

    bool FKeepTablesOpen = false;
    // A transaction runs: every table opened meanwhile joins it
    // (DirectoryTables.h).
    bool FInTransaction = false;
    bool FRestrictedTransaction = false;

    std::uint16_t UseCount() const { return FUseCount; }
    void IncUseCount() { ++FUseCount; }
    void DecUseCount();

    // Names, without folder and extension, of the folder's data files, in
    // the order the file system lists them.
    std::vector<std::string> ListTableNames() const;
    // A shared table object of that name is open here; otherwise, unless
    // OpenOnly, whether its data file exists.
    bool DataTableExists(const std::string& SearchTableName, bool OpenOnly, bool IsTemporary);
    // A table name (without extension) that no table of this folder uses yet.
    std::string GetTempDataTableName();
    // 11013 naming the table when the directory is read-only.
    void CheckNotReadOnly(const std::string& TableName) const;
    // The path of a table's file with the given extension.
    std::string TableFileName(const std::string& TableName, const std::string& Extension) const;

    // --- Shared table objects, sorted by name --------------------------------
    TDataTableBase* FindDataTable(const std::string& TableName) const;
    TDataTableBase& InsertDataTable(std::unique_ptr<TDataTableBase> Table);
    // Takes the object out of the list; null when it is not listed.
    std::unique_ptr<TDataTableBase> RemoveDataTable(const TDataTableBase& Table);
    std::size_t DataTableCount() const { return FDataTableList.size(); }
    // The objects in name order, for a pass over all of them that may
    // remove some.
    std::vector<TDataTableBase*> DataTables() const;

    // --- Membership lists ----------------------------------------------------
    void AddDataCursor(TSafeObject& Cursor);
    void RemoveDataCursor(TSafeObject& Cursor);
    void AddQueryStatement(TSafeObject& Statement);
    void RemoveQueryStatement(TSafeObject& Statement);
    std::size_t DataCursorCount() const { return FDataCursorList.size(); }

private:
    std::vector<std::unique_ptr<TDataTableBase>>::const_iterator
    LowerBound(const std::string& TableName) const;

    TDataSession& FDataSession;
    std::string FName;
    std::string FDirectory;
    bool FInMemory;
    bool FReadOnly = false;
    bool FFreeing = false;
    std::uint16_t FUseCount = 0;
    std::unique_ptr<TDataDirectoryLocks> FLocks;
    std::vector<std::unique_ptr<TDataTableBase>> FDataTableList;
    std::vector<TSafeObject*> FDataCursorList;
    std::vector<TSafeObject*> FQueryStatementList;
};

}  // namespace cairn
