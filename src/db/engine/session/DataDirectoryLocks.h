#pragma once
// TDataDirectoryLocks: a folder's lock file "cairn.lck" (format in
// LockFileFormat.h) and the byte-range locks in it (offsets in LockLayout.h).
//
// Opening: when no lock file exists, one is written under a temporary name
// listing every data file of the folder and linked into place, so no other
// session ever sees a half-written list; when another process links its own
// first, that one is used. The file is then opened for sharing (11 attempts,
// 100 ms apart, while it exists) and its table list read under the
// table-list read lock. A lock file that can be opened for reading only makes
// the directory read-only; one that can be neither made nor opened makes it
// read-only and lock-free (every lock "succeeds" without locking).
//
// Every open also holds a shared lock on a marker byte of its lock layout and
// refuses a lock file that a process with the other layout holds open, since
// the two layouts put their regions at different offsets and would not
// exclude each other (10221).
//
// Invariants between calls:
//  1. FDataTableLocksList holds the file's entries 1..n in file order, entry
//     k with table ID k; entries the file does not have yet are never listed.
//  2. FUpdateCount is the count read with that list (or written by us).
//  3. The table-list lock is held only inside a call of this class.
//
// Errors name the database (the folder without its trailing '/').
// Not thread-safe: the directory and its session use it from one thread;
// other sessions have opens of their own.

#include "db/engine/session/DataTableLocks.h"
#include "db/engine/session/LockAttempts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace harrowmark::platform {
class File;
class FileSystem;
}  // namespace harrowmark::platform

namespace cairn {

class TDataDirectory;
class TDataEngine;

class TDataDirectoryLocks {
public:
    explicit TDataDirectoryLocks(TDataDirectory& DataDirectory);
    ~TDataDirectoryLocks();
    TDataDirectoryLocks(const TDataDirectoryLocks&) = delete;
    TDataDirectoryLocks& operator=(const TDataDirectoryLocks&) = delete;

    // Creates the lock file when missing and opens it (see above).
    void Open();

    bool ReadOnly() const { return FReadOnly; }
    // No lock file could be opened: locks are skipped.
    bool LockFree() const { return !FLockFile; }
    std::int32_t UpdateCount() const { return FUpdateCount; }
    std::string LockFileName() const;

    // 9480 when the list has 4096 entries.
    void CheckTableLimit();
    // Position in the list (without regard to case), or -1.
    int FindDataTable(const std::string& TableName) const;
    // The entry of the table, appended to the file when it is new.
    TDataTableLocks& AddDataTable(const std::string& TableName);
    std::size_t TableCount() const { return FDataTableLocksList.size(); }
    TDataTableLocks& Table(std::size_t Index) { return *FDataTableLocksList[Index]; }

    // The directory-wide transaction lock (every transaction byte) and the
    // directory write lock of transactions (every table region); each marks
    // or unmarks every entry. Raise 10229 / 10230.
    void TransLockDataDirectory() { LockEveryTable(false); }
    void TransUnlockDataDirectory() { UnlockEveryTable(false); }
    void TransWriteLockDataDirectory() { LockEveryTable(true); }
    void TransWriteUnlockDataDirectory() { UnlockEveryTable(true); }

    // --- For TDataTableLocks -------------------------------------------------
    TDataEngine& DataEngine() const;
    std::string DatabaseName() const;
    // One random byte of [Start, Start + 65534); the slot (1-based) is kept.
    TLockResult SlotLock(std::int64_t Start, const TLockAttempts& Attempts, std::uint16_t& Slot);
    TLockResult RangeLock(std::int64_t Start, std::int64_t Length, const TLockAttempts& Attempts);
    // 0 or errno.
    int RangeUnlock(std::int64_t Start, std::int64_t Length);
    // Raises Code naming the database or the table; a failure other than
    // busy is kept as the pending operating-system error first.
    [[noreturn]] void RaiseLockError(std::uint16_t Code, const TLockResult& Result,
                                     const std::string& TableName = {});

    TLockAttempts ReadAttempts() const;
    TLockAttempts WriteAttempts() const;
    TLockAttempts TransAttempts() const;

private:
    class TListLock;

    void LockEveryTable(bool TableRegions);
    void UnlockEveryTable(bool TableRegions);
    bool CreateLockFile();
    bool OpenAttempt();
    void CheckLayout();
    void ReadTableList();
    // The same under the table-list read lock.
    void ReadTableListLocked();
    void WriteTableList(std::size_t KnownEntries);
    void CloseLockFile();
    harrowmark::platform::FileSystem& FileSystem() const;

    TDataDirectory& FDataDirectory;
    std::unique_ptr<harrowmark::platform::File> FLockFile;
    bool FListRead = false;
    std::int32_t FUpdateCount = 0;
    std::int32_t FListLength = 4;
    std::uint16_t FLockSlot = 0;
    std::vector<std::unique_ptr<TDataTableLocks>> FDataTableLocksList;
    std::vector<std::unique_ptr<TDataTableLocks>> FUnlistedTables;
    bool FReadOnly = false;
};

}  // namespace cairn
