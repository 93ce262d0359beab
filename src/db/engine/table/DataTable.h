#pragma once
// TDataTable: one table of a folder as every cursor of a session shares it.
// It owns the data, index and (with BLOB fields) BLOB file, counts its users,
// registers the table in the folder's lock file and takes the table's locks:
// read and write locks in the lock file, record locks, the user table lock
// and semaphores in the data file.
//
// What is true between calls:
//  1. FIsOpen exactly when the data and index files (and the BLOB file when
//     the table has BLOB fields) are open.
//  2. FDataTableLocks is null for an exclusive or marked read-only table; an
//     exclusive table takes no lock-file or record locks at all, the
//     exclusive open of its files keeps everyone else out.
//  3. Every bit of FRecordLocks is a record byte this object holds locked in
//     the data file; FTableLock says the same of the whole record range.
//  4. The cached buffers belong to the data header's update stamp held in
//     memory: whenever a lock is taken now and the stamp on disk differs,
//     every cache of the table is dropped before anything is read.
//  5. A closed table holds no lock of any kind.
//  6. A table on disk that is not temporary keeps a rollback journal
//     (ChangeJournal.h) watching its files; a journal left hot by a writer
//     that died is played back on opening and whenever a read or write lock
//     is taken, before anything of the table is read.
//
// Ownership: its directory owns it (the functions of DirectoryTables.h make
// and free it). Not thread-safe: it belongs to one session.

#include "db/engine/blob/BlobFile.h"
#include "db/engine/core/DataBitmap.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/file/BufferedFileOwner.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/session/DataTableLocks.h"
#include "db/engine/table/TableTransaction.h"

#include <cstdint>
#include <memory>
#include <string>

namespace harrowmark::platform {
class TClock;
}

namespace cairn {

class TChangeJournal;
class TDataSession;

inline constexpr std::size_t MaxTableNameLength = 60;
inline constexpr std::int32_t SemaphoreCount = 1024;

// What CreateTable needs; the field and index definitions are checked there.
struct TTableDefinition {
    std::vector<TFieldDefinition> Fields;
    TIndexDefinition PrimaryIndex;  // none: the automatic one on the record identifier
    bool HasPrimaryIndex = false;
    std::vector<TIndexDefinition> SecondaryIndexes;
    std::vector<std::uint16_t> TextIndexFields;
    std::int32_t LocaleID = 0;
    std::uint16_t UserMajorVersion = 1;
    std::uint16_t UserMinorVersion = 0;
    std::int32_t IndexPageSize = 4096;
    std::int32_t BlobBlockSize = 512;
    std::string Description;
    std::string Password;  // empty: not enciphered
    std::int32_t LastAutoIncID = 0;
    // Each file is created under a name nobody uses, never over another.
    bool CreateExclusive = false;
};

class TDataTable final : public TDataTableBase, public TBufferedFileOwner {
public:
    TDataTable(TDataDirectory& DataDirectory, std::string TableName, std::string ErrorTableName = {});
    ~TDataTable() override;

    // --- TBufferedFileOwner ---------------------------------------------------
    std::string TableName() const override;
    std::string ProperDataDirectoryName() const override { return FDataDirectory.DatabaseName(); }
    bool Exclusive() const override { return FExclusive; }
    bool ReadOnly() const override { return FReadOnly; }
    bool InTransaction() const override { return FInTransaction; }
    bool WrittenTo() const override { return FWrittenTo; }
    void SetWrittenTo() override { FWrittenTo = true; }
    bool ForceBufferFlush() const override;
    bool StrictChangeDetection() const override;
    const std::string& DataTableName() const override { return FTableName; }

    // --- Opening and closing --------------------------------------------------
    // Counts a use (unless SystemOpen) and opens the files on the first.
    void OpenTable(bool SystemOpen, bool DoHeaderChecks);
    // Counts a use away (unless SystemOpen); the last one releases every lock
    // and closes the files (unless the folder keeps tables open).
    void CloseTable(bool FreeIfTemporary, bool SystemOpen);
    // Creates the three files and leaves the table open, exclusive, one user.
    void CreateTable(const TTableDefinition& Definition);
    void DeleteTable();
    void RenameTable(TDataDirectory& NewDataDirectory, const std::string& NewTableName, bool BackupExtensions);
    // Cuts every file back to its header and drops the caches.
    void EmptyTable();
    void EmptyIndex();

    // --- Table locks in the lock file --------------------------------------------
    // True when a lock was taken now and the table changed since last seen.
    bool ReadLockTable();
    void ReadUnlockTable();
    bool WriteLockTable();
    void WriteUnlockTable();
    // Reads the data header again; on a moved update stamp drops every cache
    // and rereads the other headers. True when it moved.
    bool PerformChangeDetection();
    // Plays back a hot journal under the write lock (taken here when not held
    // and the table has locks); true when it found one.
    bool RecoverJournal();

    // --- Record, table and semaphore locks in the data file ---------------------
    bool LockRecord(std::int32_t RecordToLock);
    void UnlockRecord(std::int32_t RecordToUnlock);
    void UnlockAll(bool TransactionLocks);
    bool RecordIsLocked(std::int32_t RecordNum) const;
    // 10258 when another holds the record (tried with the session's retries).
    void CheckForRecordLock(std::int32_t RecordNum);
    bool LockTable();
    void UnlockTable();
    bool TableIsLocked() const { return FTableLock || FTransactionTableLock; }
    bool LockSemaphore(std::int32_t SemaphoreToLock);
    bool UnlockSemaphore(std::int32_t SemaphoreToUnlock);
    void UnlockAllSemaphores();

    // --- Buffers -----------------------------------------------------------------
    void FlushBuffers(bool AdjustBuffers, bool ForceDataHeader, bool ForceIndexHeader,
                      bool ForceBlobHeader, bool ForceOSFlush);
    void UpdateHeaderStamps(bool UpdateDataHeader, bool UpdateIndexHeader, bool UpdateBlobHeader);
    void FreeBuffers(bool AdjustBuffers, bool ReadHeaders, bool ReadIndexes);
    void FlushOSBuffers();

    // --- Transactions: TTableTransaction (TableTransaction.h) ---------------------
    // --- State ---------------------------------------------------------------------
    TDataDirectory& DataDirectory() const { return FDataDirectory; }
    TDataSession& DataSession() const;
    // What the engine's waits sleep on.
    harrowmark::platform::TClock& Clock() const;
    TDataFile& DataFile() { return *FDataFile; }
    TIndexFile& IndexFile() { return *FIndexFile; }
    TBlobFile* BlobFile() { return FBlobFile.get(); }
    TDataTableLocks* DataTableLocks() const { return FDataTableLocks; }
    bool IsOpen() const { return FIsOpen; }
    bool MarkedReadOnly() const { return FMarkedReadOnly; }
    bool Temporary() const { return FTemporary; }
    // The index file was missing or unreadable at open, or its primary index
    // had no key fields: it was recreated and the automatic primary index
    // rebuilt from the records (the secondary indexes are gone), unless
    // FRebuildMissingIndex was false (then slot 0 is left without key fields).
    bool MissingIndex() const { return FMissingIndex; }
    std::uint16_t UseCount() const { return FUseCount; }
    std::uint16_t ClientUseCount() const { return FClientUseCount; }

    std::uint16_t FClientUseCount = 0;
    bool FExclusive = false;
    bool FTemporary = false;
    bool FReadOnly = false;
    bool FInTransaction = false;
    // The hold of the folder's transaction on this table while the table
    // takes part in one (DirectoryTables.h); inactive otherwise.
    TTableTransaction FDirectoryTransaction;
    // Whether opening rebuilds the primary index of a recreated index file.
    bool FRebuildMissingIndex = true;

private:
    friend class TTableOpenSequence;

    [[noreturn]] void RaiseTableError(std::uint16_t Code) const;
    void AssignFile(TEngineFile& File, const std::string& Normal, const std::string& Temp);
    void AssignFiles();
    void MakeBlobFile();
    void OpenIndexFile();
    bool NeedsPrimaryIndex() const;
    void RepairMissingIndex();
    void RecreateIndexFile();
    void CreateIndexFileAlone();
    void RebuildPrimaryIndex();
    void ReadHeaders(bool DoHeaderChecks);
    bool Journaled() const;
    void WatchFiles();
    void RecoverAtOpen();
    bool PlayBackJournal();
    friend class TTableTransaction;
    void StartTransaction();
    void CommitTransaction(bool ForceFlush, bool ReleaseLocks);
    void RollbackTransaction();
    bool ReadLockAfterRecovery();
    void CloseFiles();
    void ReleaseLocks();
    bool TryRecordLock(std::int32_t RecordNum, bool& Changed);

    TDataDirectory& FDataDirectory;
    std::uint16_t FUseCount = 0;
    std::string FTableName;
    std::string FErrorTableName;
    bool FIsOpen = false;
    bool FMarkedReadOnly = false;
    TDataTableLocks* FDataTableLocks = nullptr;
    TDataBitmap FRecordLocks{8192};
    TDataBitmap FTransactionRecordLocks{8192};
    bool FTableLock = false;
    bool FTransactionTableLock = false;
    TDataBitmap FSemaphoreLocks{SemaphoreCount + 1};
    std::unique_ptr<TDataFile> FDataFile;
    std::unique_ptr<TIndexFile> FIndexFile;
    std::unique_ptr<TBlobFile> FBlobFile;
    std::unique_ptr<TChangeJournal> FJournal;
    bool FMissingIndex = false;
    bool FWrittenTo = false;
};

}  // namespace cairn
