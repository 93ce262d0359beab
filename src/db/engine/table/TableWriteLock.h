#pragma once
// TTableWriteLock: the table write lock in the folder's lock file, held for
// one operation (an insert, change or deletion, a repair, a journal played
// back). The operation that takes it owns the handle; the handle gives the
// lock back when it goes, on every path, an exception's included.
// Move-only, like std::unique_lock.
//
// Invariants:
//   1. A handle owns the lock only when it took it itself: one that finds
//      the lock held already (a caller's) owns nothing and gives nothing back.
//   2. A taking that fails after the lock was granted (the journal played
//      back, the headers read) gives the lock back before it raises.
//   3. Owns() is exact: a lock given up meanwhile is not given back twice.
// Not thread-safe: it belongs to the session's thread, as the table does.

namespace cairn {

class TDataTable;
class TDataTableLocks;

class TTableWriteLock {
public:
    TTableWriteLock() = default;
    // Takes the table's write lock (10227), playing back a hot journal;
    // Changed() tells whether the table changed since it was last seen.
    explicit TTableWriteLock(TDataTable& Table);
    // Only the lock-file entry's lock, for recovering the table beneath it;
    // TransLock as for TDataTableLocks::WriteLock, given back the same way.
    TTableWriteLock(TDataTableLocks& Entry, bool TransLock);
    ~TTableWriteLock();
    TTableWriteLock(TTableWriteLock&& Other) noexcept;
    TTableWriteLock& operator=(TTableWriteLock&& Other) noexcept;
    TTableWriteLock(const TTableWriteLock&) = delete;
    TTableWriteLock& operator=(const TTableWriteLock&) = delete;

    bool Owns() const;
    bool Changed() const { return FChanged; }
    // Gives the lock back now, when owned (the table's journal committed
    // first); raises 10228 or the journal's error, and owns nothing after
    // that either.
    void Release();

private:
    TDataTable* FTable = nullptr;
    TDataTableLocks* FEntry = nullptr;  // the lock-file entry alone
    bool FTransUnlock = false;
    bool FChanged = false;
};

}  // namespace cairn
