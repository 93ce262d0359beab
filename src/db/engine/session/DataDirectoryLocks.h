#pragma once
// TDataDirectoryLocks: a folder's lock file "cairn.lck" (format in
// LockFileFormat.h) and the byte-range locks in it (offsets in LockLayout.h).
//
// The folder lock. Every span of work under the lock file (from taking a
// lock of the lock file while this directory holds none, to releasing the
// last one it holds) runs under a shared lock on the folder itself
// (TFolderLock), and a lock file is only ever created under the folder's
// exclusive lock, after checking that none exists. Each span begins by
// comparing the open lock file with the file its name names (device and
// inode). So no lock file is made while any process works under another
// one, even one whose name was deleted meanwhile, and a process that kept
// an old one open sees that before it takes a lock: two lock files never
// give two processes the same lock. Idle sessions hold no folder lock, so
// they keep nobody from making a lock file anew.
//
// Opening: an existing lock file is opened for reading and writing (for
// reading only when its permissions allow no more; then the directory is
// read-only) and its table list read under the table-list read lock. A
// missing one is written under a temporary name listing every data file of
// the folder and linked into place. Busy folder locks are tried again for
// about a second. A folder where no lock file can be made (no right to write
// it, a full disk) makes the directory read-only and its reads lock-free:
// such a read starts only when no span of anyone else runs (the folder's
// exclusive lock, then its shared one), and every lock taken later first
// looks whether a lock file has appeared and uses it. A damaged lock file
// raises 12036 naming it.
//
// When the lock file's name was deleted or replaced and this directory holds
// no lock, its open is dropped and the lock file opened (or made) anew, each
// table getting its ID from the new list; otherwise, or while no lock file
// can be had, a lock raises 11025 naming the lock file, until it is sound.
//
// Every open also holds a shared lock on a marker byte of its lock layout and
// refuses a lock file that a process with the other layout holds open, since
// the two layouts put their regions at different offsets and would not
// exclude each other (10221).
//
// Invariants between calls:
//  1. FDataTableLocksList holds the file's entries 1..n in file order, entry
//     k with table ID k; entries the file does not have yet are never listed.
//     Tables this directory uses that the file does not list are entries of
//     ID 0 in FUnlistedTables, one per name; each is looked up again (and
//     registered, when the file can be written) whenever it is locked.
//  2. FUpdateCount is the count read with that list (or written by us).
//  3. The table-list lock is held only inside a call of this class, except
//     as the read lock of a table the file does not list (see
//     TDataTableLocks).
//  4. FSpan <=> this directory holds the folder lock shared (where the
//     folder could be opened); every lock of the lock file held implies
//     FSpan. FLockFileInfo names the open lock file.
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

#include "platform/files/Files.h"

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
    // No lock file is open: locks are skipped (see above).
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
    // A span of work under the lock file for a scope: begins one when none
    // runs (10221 when the folder lock cannot be had), and ends it at the
    // end of the scope when this directory holds no lock any more.
    class TSpan {
    public:
        explicit TSpan(TDataDirectoryLocks& Owner);
        ~TSpan();
        TSpan(const TSpan&) = delete;
        TSpan& operator=(const TSpan&) = delete;

    private:
        TDataDirectoryLocks& FOwner;
    };
    // The lock point before a lock is taken, inside a span (see above).
    // Raises 11025 when the lock file is not sound, 12036 when it is damaged.
    void CheckLockFile(bool ForWrite);
    // An entry of ID 0: looked up in the list again, and registered when the
    // file can be written.
    void ResolveTable(TDataTableLocks& Table);
    // The read lock of a table the lock file does not list: the table-list
    // read lock (its slot in Slot), which keeps the table from being
    // registered and so written meanwhile. Without a lock file it takes
    // nothing: the span keeps every writer out. Raises 10225 naming the table.
    void LockUnlistedRead(const std::string& TableName, std::uint16_t& Slot);
    void UnlockUnlistedRead(const std::string& TableName, std::uint16_t Slot);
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

    TLockAttempts ListAttempts() const;
    TLockAttempts ReadAttempts() const;
    TLockAttempts WriteAttempts() const;
    TLockAttempts TransAttempts() const;

private:
    class TListLock;

    enum class TOpenResult { Opened,
                             Missing,
                             Busy };

    void LockEveryTable(bool TableRegions);
    void UnlockEveryTable(bool TableRegions);
    // Opens (or makes) the lock file in up to Attempts tries; false when none
    // is open then (FCannotCreate tells whether none could be made).
    bool Attach(int Attempts);
    TOpenResult OpenAttempt();
    void BeginSpan();
    void EndSpanIfIdle();
    // A lock-free read may start: no span of anyone else runs now.
    void WaitForLockFreeRead();
    bool SameLockFile();
    bool HoldsLocks() const;
    // Gives every entry its ID in the list of a newly opened lock file.
    void Remap();
    TDataTableLocks& Register(const std::string& TableName);
    bool LockFolder(bool Exclusive);
    void UnlockFolder();
    [[noreturn]] void RaiseLockFileError(std::uint16_t Code);
    void CheckLayout();
    void ReadTableList();
    // The same under the table-list read lock.
    void ReadTableListLocked();
    void WriteTableList(std::size_t KnownEntries);
    void CloseLockFile();
    harrowmark::platform::TFileSystem& FileSystem() const;
    harrowmark::platform::TClock& Clock() const;

    TDataDirectory& FDataDirectory;
    std::unique_ptr<harrowmark::platform::TFolderLock> FFolderLock;
    std::unique_ptr<harrowmark::platform::TFile> FLockFile;
    harrowmark::platform::TFileInfo FLockFileInfo;
    bool FCannotCreate = false;
    bool FSpan = false;
    int FSpanScopes = 0;  // TSpan scopes open now
    bool FListRead = false;
    std::int32_t FUpdateCount = 0;
    std::int32_t FListLength = 4;
    std::uint16_t FLockSlot = 0;
    std::vector<std::unique_ptr<TDataTableLocks>> FDataTableLocksList;
    std::vector<std::unique_ptr<TDataTableLocks>> FUnlistedTables;
    bool FReadOnly = false;
};

}  // namespace cairn
