// TDataTable: table locks in the lock file, record and user table locks and
// semaphores in the data file, and change detection.
#include "db/engine/core/DataEngine.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/session/LockAttempts.h"
#include "db/engine/table/ChangeJournal.h"
#include "db/engine/table/DataTable.h"
#include "db/engine/table/TableReadLock.h"
#include "platform/Platform.h"

#include <cerrno>

namespace cairn {

namespace platform = harrowmark::platform;

// Takes and releases the locks of a table and drops stale caches when a new lock shows that the
// table has changed. Read and write locks live in the lock file; record locks, the table lock and
// semaphores are taken in the data file and remembered in bitmaps and flags. For table and record
// locks a true result means that a change was found, not that the lock was gained; failure raises
// an error. Inside a transaction, unlocking a record or the table moves the lock to its
// FTransaction twin and keeps the file lock until later.
bool TDataTable::PerformChangeDetection()
{
    if (!FDataFile->CheckForChanges())
        return false;
    FDataFile->FreeBuffers();
    FIndexFile->ReadHeader();
    FIndexFile->FreeBuffers();
    if (FBlobFile && FBlobFile->IsOpen()) {
        FBlobFile->ReadHeader();
        FBlobFile->FreeBuffers();
    }
    return true;
}

bool TDataTable::ReadLockTable()
{
    if (FDataTableLocks == nullptr || TableIsLocked())
        return false;
    if (!FDataTableLocks->ReadLock())
        return false;
    // A lock taken now is given back when the header cannot be read, or this
    // process would keep every writer out for as long as it runs.
    try {
        if (!FReadOnly && FJournal && FJournal->Hot())
            return ReadLockAfterRecovery();
        return PerformChangeDetection();
    } catch (...) {
        FDataTableLocks->ReadUnlock();
        throw;
    }
}

void TDataTable::ReadUnlockTable()
{
    if (FDataTableLocks != nullptr)
        FDataTableLocks->ReadUnlock();
}

bool TDataTable::WriteLockTable()
{
    // The holder of the user table lock takes it too: readers must not see a
    // half-written state. Whenever the region is taken now the table may have
    // changed, whatever happened to the transaction byte.
    if (FDataTableLocks == nullptr || FDataTableLocks->Has(lsWriteLocked))
        return false;
    FDataTableLocks->WriteLock(!FInTransaction);
    if (RecoverJournal())
        return true;
    return PerformChangeDetection();
}

void TDataTable::WriteUnlockTable()
{
    if (FDataTableLocks == nullptr)
        return;
    // Whatever this object wrote under the lock is done once others may
    // look: a change still open would read as hot to the next holder.
    if (FJournal && FJournal->Active())
        FJournal->Commit();
    FDataTableLocks->WriteUnlock(!FInTransaction);
}

bool TDataTable::TryRecordLock(std::int32_t RecordNum, bool& Changed)
{
    // Under the read lock no writer commits between the look at the header
    // and the record lock, so a change is never missed. Once the record is
    // locked nobody else can change it, and the read lock goes with this
    // attempt: kept, it would keep every other process's writers out.
    TTableReadLock readLock;
    if (!StrictChangeDetection()) {
        readLock = TTableReadLock(*this);
        Changed = readLock.Changed() || Changed;
    }
    return FExclusive || FDataFile->LockRecord(RecordNum);
}

bool TDataTable::LockRecord(std::int32_t RecordToLock)
{
    if (TableIsLocked())
        return false;
    const TDataEngine& engine = FDataDirectory.DataEngine();
    if (RecordToLock <= 0 || RecordToLock > engine.FMaximumNumRecords || FRecordLocks.Test(static_cast<std::size_t>(RecordToLock)))
        RaiseTableError(CAIRN_RECLOCKFAILED);
    const auto bit = static_cast<std::size_t>(RecordToLock);
    bool changed = false;
    if (!FTransactionRecordLocks.Test(bit)) {
        const TDataSession& session = DataSession();
        for (std::uint32_t attempts = 0; !TryRecordLock(RecordToLock, changed);) {
            if (++attempts > session.FLockRetries)
                RaiseTableError(CAIRN_RECLOCKFAILED);
            Clock().Sleep(session.FLockWait);
        }
    }
    FRecordLocks.Set(bit);
    FTransactionRecordLocks.Clear(bit);
    return changed;
}

void TDataTable::UnlockRecord(std::int32_t RecordToUnlock)
{
    if (TableIsLocked())
        return;
    const auto bit = static_cast<std::size_t>(RecordToUnlock);
    // Numbers of 0 or less are refused before their converted value reaches the bitmaps.
    if (RecordToUnlock <= 0 || (!FRecordLocks.Test(bit) && !FTransactionRecordLocks.Test(bit)))
        RaiseTableError(CAIRN_UNLOCKFAILED);
    // Unlocking record 5 in a transaction clears its bit in FRecordLocks and sets it in
    // FTransactionRecordLocks, so RecordIsLocked(5) stays true.
    if (FInTransaction) {
        if (FRecordLocks.Test(bit))
            FTransactionRecordLocks.Set(bit);
    } else {
        if (!FExclusive && !FDataFile->UnlockRecord(RecordToUnlock))
            RaiseTableError(CAIRN_UNLOCKFAILED);
        FTransactionRecordLocks.Clear(bit);
    }
    FRecordLocks.Clear(bit);
}

bool TDataTable::RecordIsLocked(std::int32_t RecordNum) const
{
    const auto bit = static_cast<std::size_t>(RecordNum);
    return RecordNum > 0 && (TableIsLocked() || FRecordLocks.Test(bit) || FTransactionRecordLocks.Test(bit));
}

void TDataTable::CheckForRecordLock(std::int32_t RecordNum)
{
    // Free exactly when we can take its byte; give it straight back.
    if (RecordIsLocked(RecordNum) || FExclusive)
        return;
    const TDataSession& session = DataSession();
    const TLockResult result = RetryLock({session.FLockRetries, session.FLockWait}, Clock(),
                                         [&] { return FDataFile->LockRecord(RecordNum) ? 0 : EAGAIN; });
    if (!result.Locked())
        RaiseTableError(CAIRN_RECLOCKFAILED);
    FDataFile->UnlockRecord(RecordNum);
}

void TDataTable::UnlockAll(bool TransactionLocks)
{
    TDataBitmap& records = TransactionLocks ? FTransactionRecordLocks : FRecordLocks;
    // A failure is noted and the walk goes on, so one refused unlock does not keep the others
    // held. The error is raised once at the end, after the bits are cleared.
    bool failed = false;
    // Record numbers start at 1. With 3 and 7 locked, the search from 1 finds 3, from 4 finds 7,
    // and from 8 finds nothing.
    for (auto bit = records.FindNext(1); bit; bit = records.FindNext(*bit + 1)) {
        if (!FExclusive && !FDataFile->UnlockRecord(static_cast<std::int32_t>(*bit)))
            failed = true;
        records.Clear(*bit);
    }
    bool& tableLock = TransactionLocks ? FTransactionTableLock : FTableLock;
    if (tableLock) {
        if (!FExclusive && !FDataFile->UnlockTable())
            failed = true;
        tableLock = false;
    }
    if (failed)
        RaiseTableError(CAIRN_UNLOCKFAILED);
}

bool TDataTable::LockTable()
{
    if (FTableLock || FRecordLocks.Any() || FTransactionRecordLocks.Any())
        RaiseTableError(CAIRN_LOCKED);
    bool changed = false;
    if (!FTransactionTableLock) {
        if (!FExclusive) {
            const TDataSession& session = DataSession();
            const TLockResult result = RetryLock({session.FLockRetries, session.FLockWait}, Clock(),
                                                 [&] { return FDataFile->LockTable() ? 0 : EAGAIN; });
            if (!result.Locked())
                RaiseTableError(CAIRN_LOCKED);
        }
        if (FDataTableLocks == nullptr || FDataTableLocks->LockStates() == 0)
            changed = PerformChangeDetection();
    }
    FTableLock = true;
    FTransactionTableLock = false;
    return changed;
}

void TDataTable::UnlockTable()
{
    if (!FTableLock)
        RaiseTableError(CAIRN_UNLOCKFAILED);
    if (FInTransaction) {
        // The file lock stays. TableIsLocked() remains true through this flag, and LockTable can
        // take the lock back without asking the file.
        FTransactionTableLock = true;
    } else if (!FExclusive && !FDataFile->UnlockTable()) {
        RaiseTableError(CAIRN_UNLOCKFAILED);
    }
    FTableLock = false;
}

bool TDataTable::LockSemaphore(std::int32_t SemaphoreToLock)
{
    if (SemaphoreToLock < 1 || SemaphoreToLock > SemaphoreCount)
        return false;
    if (!FExclusive) {
        const TDataSession& session = DataSession();
        const TLockResult result = RetryLock({session.FLockRetries, session.FLockWait}, Clock(),
                                             [&] { return FDataFile->LockSemaphore(SemaphoreToLock) ? 0 : EAGAIN; });
        if (!result.Locked())
            return false;
    } else if (FSemaphoreLocks.Test(static_cast<std::size_t>(SemaphoreToLock))) {
        return false;
    }
    FSemaphoreLocks.Set(static_cast<std::size_t>(SemaphoreToLock));
    return true;
}

bool TDataTable::UnlockSemaphore(std::int32_t SemaphoreToUnlock)
{
    const auto bit = static_cast<std::size_t>(SemaphoreToUnlock);
    if (SemaphoreToUnlock < 1 || SemaphoreToUnlock > SemaphoreCount || !FSemaphoreLocks.Test(bit))
        return false;
    // A refused unlock leaves the bit set, so the semaphore still counts as held.
    if (!FExclusive && !FDataFile->UnlockSemaphore(SemaphoreToUnlock))
        return false;
    FSemaphoreLocks.Clear(bit);
    return true;
}

void TDataTable::UnlockAllSemaphores()
{
    // The search moves on past a semaphore whose unlock failed, so the loop ends; ClearAll then
    // forgets that one too.
    for (auto bit = FSemaphoreLocks.FindNext(1); bit; bit = FSemaphoreLocks.FindNext(*bit + 1))
        UnlockSemaphore(static_cast<std::int32_t>(*bit));
    FSemaphoreLocks.ClearAll();
}

}  // namespace cairn
