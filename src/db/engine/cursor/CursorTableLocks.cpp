// TDataCursor: the user table lock, record-lock queries, semaphores, the
// exclusive-access check and the table's buffers, as seen through a cursor.
// Like the other lock operations they do nothing on an exclusive or marked
// read-only cursor, whose file opens keep everyone else out; semaphores
// always go to the table object, as they guard work of the callers' own.
#include "db/engine/cursor/DataCursor.h"

namespace cairn {

void TDataCursor::LockTable()
{
    if (FExclusive || FMarkedReadOnly)
        return;
    const bool changed = FDataTable->LockTable();
    if (PerformChangeDetection() || changed)
        RepositionCurrentRecord();
}

void TDataCursor::UnlockTable()
{
    if (!FExclusive && !FMarkedReadOnly)
        FDataTable->UnlockTable();
}

bool TDataCursor::RecordIsLocked() const
{
    return !FExclusive && !FMarkedReadOnly && FPosition.FCurRecordNumber != 0 && FDataTable->RecordIsLocked(FPosition.FCurRecordNumber);
}

bool TDataCursor::TableIsLocked() const
{
    return !FExclusive && !FMarkedReadOnly && FDataTable->TableIsLocked();
}

bool TDataCursor::LockSemaphore(std::int32_t SemaphoreToLock)
{
    return FDataTable->LockSemaphore(SemaphoreToLock);
}

bool TDataCursor::UnlockSemaphore(std::int32_t SemaphoreToUnlock)
{
    return FDataTable->UnlockSemaphore(SemaphoreToUnlock);
}

void TDataCursor::CheckExclusive() const
{
    if (!FExclusive)
        CheckError(CAIRN_NEEDEXCLACCESS);
}

void TDataCursor::FlushOSBuffers()
{
    FDataTable->FlushOSBuffers();
}

void TDataCursor::FreeBuffers(bool AdjustBuffers, bool ReadHeaders, bool ReadIndexes)
{
    FDataTable->FreeBuffers(AdjustBuffers, ReadHeaders, ReadIndexes);
    // The headers read again are this cursor's own view, not a foreign change.
    SynchLastUpdateStamps();
}

}  // namespace cairn
