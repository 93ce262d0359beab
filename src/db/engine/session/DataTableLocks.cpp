/*
 * Turns one table's read, write and transaction locks into byte ranges of the lock file, which the
 * owner locks and unlocks. A lock call opens a span, has the lock file checked where no earlier
 * lock vouches for it, looks up an ID of 0, takes the bytes and only then marks the state. The
 * marks must mirror what is held: the owner reads them to decide when the folder lock may go and
 * whether the lock file may be reopened.
 */
#include "db/engine/session/DataTableLocks.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/session/DataDirectoryLocks.h"

namespace cairn {

TDataTableLocks::TDataTableLocks(TDataDirectoryLocks& Owner, std::int32_t TableID, std::string TableName)
    : FOwner(Owner), FTableID(TableID), FTableName(std::move(TableName))
{
}

// Regions run downwards from FReadLockByte. With start B and range R, table 1 has B-R to B-1 and
// table 2 has B-2R to B-R-1. Slots count from 1, so slot 3 of table 1 is byte B-R+2.
std::int64_t TDataTableLocks::RegionStart() const
{
    const TLockLayout& layout = FOwner.DataEngine();
    return layout.FReadLockByte - FTableID * layout.FReadLockRange;
}

std::int64_t TDataTableLocks::TransByte() const
{
    return FOwner.DataEngine().FTransLockByte - FTableID;
}

bool TDataTableLocks::ReadLock()
{
    if (FLockStates != 0)
        return false;
    TDataDirectoryLocks::TSpan span(FOwner);
    // Must come before the lookup: when the owner reopens the lock file it sets the table IDs back
    // to 0, and an ID read earlier would point at another table's region.
    FOwner.CheckLockFile(false);
    if (FTableID == 0)
        FOwner.ResolveTable(*this);
    if (FTableID > 0) {
        const TLockResult result = FOwner.SlotLock(RegionStart(), FOwner.ReadAttempts(), FReadLockSlot);
        if (!result.Locked())
            FOwner.RaiseLockError(CAIRN_READLOCK, result, FTableName);
    } else {
        FOwner.LockUnlistedRead(FTableName, FReadLockSlot);
        FUnlistedRead = true;
    }
    Mark(lsReadLocked);
    ++FReadLockGeneration;
    return true;
}

void TDataTableLocks::ReadUnlock()
{
    if (!Has(lsReadLocked))
        return;
    TDataDirectoryLocks::TSpan span(FOwner);
    // The flag tells which kind of read lock to give back. Here the state is cleared before the
    // unlock, so it is gone even if that raises; a listed table whose unlock fails stays marked as
    // read-locked.
    if (FUnlistedRead) {
        FUnlistedRead = false;
        Unmark(lsReadLocked);
        FOwner.UnlockUnlistedRead(FTableName, FReadLockSlot);
        return;
    }
    if (FTableID > 0) {
        if (const int error = FOwner.RangeUnlock(RegionStart() + FReadLockSlot - 1, 1); error != 0)
            FOwner.RaiseLockError(CAIRN_READUNLOCK, {TLockOutcome::Failed, error}, FTableName);
    }
    Unmark(lsReadLocked);
}

bool TDataTableLocks::WriteLock(bool TransLock)
{
    if (Has(lsWriteLocked))
        return false;
    TDataDirectoryLocks::TSpan span(FOwner);
    // The read lock is not taken again if a later step raises, so after a failed write lock the
    // caller holds no read lock either.
    ReadUnlock();
    if (!Has(lsTransLocked)) {
        FOwner.CheckLockFile(true);
        if (FTableID == 0)
            FOwner.ResolveTable(*this);
    }
    bool tookTransByte = false;
    // With table ID 0 no byte is locked, yet the state is marked and true returned, so callers
    // pair lock and unlock the same way for listed and unlisted tables.
    if (TransLock && !Has(lsTransLocked)) {
        if (FTableID > 0) {
            const TLockResult result = FOwner.RangeLock(TransByte(), 1, FOwner.WriteAttempts());
            if (!result.Locked())
                FOwner.RaiseLockError(CAIRN_WRITELOCK, result, FTableName);
        }
        Mark(lsTransLocked);
        tookTransByte = true;
    }
    if (FTableID > 0) {
        const TLockResult result =
            FOwner.RangeLock(RegionStart(), FOwner.DataEngine().FReadLockRange, FOwner.WriteAttempts());
        if (!result.Locked()) {
            // Leave no transaction byte behind.
            if (tookTransByte) {
                FOwner.RangeUnlock(TransByte(), 1);
                Unmark(lsTransLocked);
            }
            FOwner.RaiseLockError(CAIRN_WRITELOCK, result, FTableName);
        }
    }
    Mark(lsWriteLocked);
    return tookTransByte;
}

void TDataTableLocks::WriteUnlock(bool TransUnlock)
{
    if (FLockStates == 0)
        return;
    TDataDirectoryLocks::TSpan span(FOwner);
    if (Has(lsWriteLocked)) {
        if (FTableID > 0) {
            // A failure raises before the state is cleared and before the transaction byte is
            // released, so both still count as held.
            if (const int error = FOwner.RangeUnlock(RegionStart(), FOwner.DataEngine().FReadLockRange); error != 0)
                FOwner.RaiseLockError(CAIRN_WRITEUNLOCK, {TLockOutcome::Failed, error}, FTableName);
        }
        Unmark(lsWriteLocked);
    }
    if (TransUnlock && Has(lsTransLocked))
        ReleaseTransByte(CAIRN_WRITEUNLOCK);
}

bool TDataTableLocks::TransLock()
{
    if (Has(lsTransLocked))
        return false;
    TDataDirectoryLocks::TSpan span(FOwner);
    // A transaction lock may be added to a held read or write lock. The lock file was checked when
    // that one was taken, and its table ID must stay as it is.
    if (FLockStates == 0) {
        FOwner.CheckLockFile(true);
        if (FTableID == 0)
            FOwner.ResolveTable(*this);
    }
    if (FTableID > 0) {
        const TLockResult result = FOwner.RangeLock(TransByte(), 1, FOwner.TransAttempts());
        if (!result.Locked())
            FOwner.RaiseLockError(CAIRN_TRANSLOCK, result);
    }
    Mark(lsTransLocked);
    return true;
}

void TDataTableLocks::TransUnlock()
{
    if (!Has(lsTransLocked))
        return;
    TDataDirectoryLocks::TSpan span(FOwner);
    ReleaseTransByte(CAIRN_TRANSUNLOCK);
}

void TDataTableLocks::ReleaseTransByte(std::uint16_t ErrorCode)
{
    if (FTableID > 0) {
        if (const int error = FOwner.RangeUnlock(TransByte(), 1); error != 0) {
            // The transaction calls raise without a table name, the write calls with one.
            if (ErrorCode == CAIRN_TRANSUNLOCK)
                FOwner.RaiseLockError(ErrorCode, {TLockOutcome::Failed, error});
            FOwner.RaiseLockError(ErrorCode, {TLockOutcome::Failed, error}, FTableName);
        }
    }
    Unmark(lsTransLocked);
}

}  // namespace cairn
