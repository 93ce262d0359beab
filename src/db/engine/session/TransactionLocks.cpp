// TDataDirectoryLocks: the directory-wide locks of transactions.
#include "db/engine/core/DataEngine.h"
#include "db/engine/session/DataDirectoryLocks.h"

namespace cairn {
namespace {

struct TRange {
    std::int64_t Start;
    std::int64_t Length;
};

// The range ends just below FTransLockByte: with the byte at 1000 and a range of 100 it covers 900
// to 999.
TRange AllTransBytes(const TLockLayout& Layout)
{
    return {Layout.FTransLockByte - Layout.FTransLockRange, Layout.FTransLockRange};
}

TRange AllTableRegions(const TLockLayout& Layout)
{
    return {Layout.FWriteLockByte - Layout.FTransWriteLockRange, Layout.FTransWriteLockRange};
}

}  // namespace

// Takes one range lock spanning the bytes of all tables instead of locking table by table, so it
// succeeds or fails as a whole. TableRegions chooses the write-lock regions, otherwise the
// transaction bytes.
void TDataDirectoryLocks::LockEveryTable(bool TableRegions)
{
    TSpan span(*this);
    CheckLockFile(true);
    const TRange range = TableRegions ? AllTableRegions(DataEngine()) : AllTransBytes(DataEngine());
    const TLockResult result = RangeLock(range.Start, range.Length, TableRegions ? WriteAttempts() : TransAttempts());
    if (!result.Locked())
        RaiseLockError(CAIRN_TRANSLOCK, result);
    // Reached only with the range locked, so a failed attempt leaves the marks as they were.
    for (auto& table : FDataTableLocksList)
        table->Mark(TableRegions ? lsWriteLocked : lsTransLocked);
}

void TDataDirectoryLocks::UnlockEveryTable(bool TableRegions)
{
    TSpan span(*this);
    const TRange range = TableRegions ? AllTableRegions(DataEngine()) : AllTransBytes(DataEngine());
    // A failed unlock raises before the marks are removed, so the tables still count as locked.
    if (const int error = RangeUnlock(range.Start, range.Length); error != 0)
        RaiseLockError(CAIRN_TRANSUNLOCK, {TLockOutcome::Failed, error});
    for (auto& table : FDataTableLocksList)
        table->Unmark(TableRegions ? lsWriteLocked : lsTransLocked);
}

}  // namespace cairn
