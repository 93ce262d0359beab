#pragma once
// TDataTableLocks: one table's entry in the folder's lock file, and the locks
// this directory holds on that table through the lock file.
//
//   read lock         one byte (a random slot) of the table's region
//   write lock        the whole region, after the table's transaction byte
//                     when asked
//   transaction lock  the table's transaction byte
//
// A write lock covers every byte a reader can choose, so it excludes every
// reader and writer. Before taking it, a read lock of this entry is given
// up: with locks that belong to the open, the write lock would otherwise be
// granted over our own read byte, and the later read unlock would punch a
// hole into the write lock.
//
// An entry with table ID 0 is not in the file (a read-only folder that has
// never seen the table, or a lock file made anew): each lock first looks it
// up again. Its read lock is the table-list read lock (nothing without any
// lock file, see DataDirectoryLocks.h), which keeps every writer from
// registering the table meanwhile; its write lock takes nothing (its folder
// is read-only or in memory). Every lock and unlock runs in a span of the
// owner (TDataDirectoryLocks::TSpan). Not thread-safe: it belongs to one session.

#include <cstdint>
#include <string>

namespace cairn {

class TDataDirectoryLocks;

enum TLockState : std::uint8_t {
    lsReadLocked = 1,
    lsWriteLocked = 2,
    lsTransLocked = 4,
};

class TDataTableLocks {
public:
    TDataTableLocks(TDataDirectoryLocks& Owner, std::int32_t TableID, std::string TableName);
    TDataTableLocks(const TDataTableLocks&) = delete;
    TDataTableLocks& operator=(const TDataTableLocks&) = delete;

    // True when a lock was taken now; false when this entry already holds a
    // read, write or transaction lock. Raises 10225.
    bool ReadLock();
    // Releases the read lock when held. Raises 10226.
    void ReadUnlock();
    // False when the write lock is held already. Takes the transaction byte
    // first when TransLock is set and none is held; true exactly when this
    // call took that byte. Raises 10227 and then holds neither.
    bool WriteLock(bool TransLock);
    // Releases the region and, with TransUnlock, the transaction byte. Raises 10228.
    void WriteUnlock(bool TransUnlock);
    // False when held already. Raises 10229.
    bool TransLock();
    // Raises 10230.
    void TransUnlock();

    bool Has(TLockState State) const { return (FLockStates & State) != 0; }
    void Mark(TLockState State) { FLockStates |= State; }
    void Unmark(TLockState State) { FLockStates &= static_cast<std::uint8_t>(~State); }
    std::uint8_t LockStates() const { return FLockStates; }

    std::int32_t TableID() const { return FTableID; }
    // Only while no lock is held: the entry moves to another list position.
    void SetTableID(std::int32_t TableID) { FTableID = TableID; }
    const std::string& TableName() const { return FTableName; }
    std::uint16_t ReadLockSlot() const { return FReadLockSlot; }
    // Counts the read locks taken, so that a holder can tell its own from a
    // later one.
    std::uint32_t ReadLockGeneration() const { return FReadLockGeneration; }

private:
    std::int64_t RegionStart() const;
    std::int64_t TransByte() const;
    void ReleaseTransByte(std::uint16_t ErrorCode);

    TDataDirectoryLocks& FOwner;
    std::int32_t FTableID;
    std::string FTableName;
    std::uint8_t FLockStates = 0;
    std::uint16_t FReadLockSlot = 0;
    std::uint32_t FReadLockGeneration = 0;
    bool FUnlistedRead = false;  // the read lock is the owner's unlisted read
};

}  // namespace cairn
