#pragma once
// TTableReadLock: the table read lock in the folder's lock file, held for
// one operation (a cursor's read frame, a BLOB load, a batch of an export,
// a record-lock attempt). The operation that takes it owns the handle; the
// handle gives the lock back when it goes, on every path, an exception's
// included. Move-only, like std::unique_lock.
//
// Invariants:
//   1. A handle owns the lock only when it took it itself: one that finds
//      the session holding a lock of the table already (another operation's
//      read lock, a write, transaction or user table lock) owns nothing and
//      gives nothing back.
//   2. Owns() is exact: a write lock taken meanwhile gives the read lock up
//      (TDataTableLocks), and a read lock taken after that is another one, so
//      the handle then owns nothing and releases nothing.
// Not thread-safe: it belongs to the session's thread, as the table does.

#include <cstdint>

namespace cairn {

class TDataTable;
class TDataTableLocks;

class TTableReadLock {
public:
    TTableReadLock() = default;
    // Takes the lock as described above (10225 when another process's write
    // lock keeps it out); Changed() tells whether another process changed
    // the table since it was last seen (its caches are dropped then).
    explicit TTableReadLock(TDataTable& Table);
    // Only the lock-file entry's lock, for reading the headers beneath the
    // table's own locking (10225); no change detection.
    explicit TTableReadLock(TDataTableLocks& Entry);
    ~TTableReadLock();
    TTableReadLock(TTableReadLock&& Other) noexcept;
    TTableReadLock& operator=(TTableReadLock&& Other) noexcept;
    TTableReadLock(const TTableReadLock&) = delete;
    TTableReadLock& operator=(const TTableReadLock&) = delete;

    bool Owns() const;
    bool Changed() const { return FChanged; }
    // Gives the lock back now, when owned. An error of the lock file on
    // unlocking is dropped: it surfaces with the next lock taken.
    void Release() noexcept;

private:
    TDataTable* FTable = nullptr;
    TDataTableLocks* FEntry = nullptr;  // the lock-file entry alone
    std::uint32_t FGeneration = 0;
    bool FChanged = false;
};

}  // namespace cairn
