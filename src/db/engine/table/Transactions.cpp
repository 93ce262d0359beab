// TDataTable: transactions.
//
// A table in a transaction holds its transaction byte from the start to the
// end: no other writer, in this process or another, changes it meanwhile,
// while readers go on seeing what is on disk. Nothing of the transaction
// reaches the files before the commit, which writes everything in one
// journalled flush under the table's write lock, so a process killed at any
// moment leaves the table as it was before or as the commit made it.
#include "db/engine/table/DataTable.h"

#include "db/engine/session/DataTableLocks.h"

namespace cairn {

void TDataTable::StartTransaction()
{
    if (FInTransaction)
        return;
    FInTransaction = true;
    if (FDataTableLocks == nullptr || FReadOnly)
        return;
    const bool took = FDataTableLocks->TransLock();
    const bool region = !FDataTableLocks->Has(lsWriteLocked);
    try {
        // What another writer did before the byte was ours is seen now (and
        // a writer that died in the middle is undone), before any change.
        if (region) {
            WriteLockTable();
            FDataTableLocks->WriteUnlock(false);
        }
    } catch (...) {
        FInTransaction = false;
        try {
            if (region)
                FDataTableLocks->WriteUnlock(false);
            if (took)
                FDataTableLocks->TransUnlock();
        } catch (...) {
            // The first error is the one to report; closing releases the rest.
        }
        throw;
    }
}

void TDataTable::CommitTransaction(bool ForceFlush, bool ReleaseLocks)
{
    // A caller holding the write lock releases it (and the byte) itself.
    const bool region = FDataTableLocks != nullptr && !FReadOnly && !FDataTableLocks->Has(lsWriteLocked);
    if (region)
        FDataTableLocks->WriteLock(false);
    FInTransaction = false;
    try {
        FlushBuffers(false, true, true, FBlobFile != nullptr, ForceFlush);
    } catch (...) {
        // A failed flush undid itself; what it could not write is dropped.
        FreeBuffers(false, true, true);
        if (region)
            FDataTableLocks->WriteUnlock(true);
        UnlockAll(true);
        throw;
    }
    if (region)
        FDataTableLocks->WriteUnlock(true);
    if (ReleaseLocks)
        UnlockAll(true);
}

void TDataTable::RollbackTransaction()
{
    FInTransaction = false;
    FreeBuffers(false, true, true);
    UnlockAll(true);
    if (FDataTableLocks != nullptr && FDataTableLocks->Has(lsTransLocked) && !FDataTableLocks->Has(lsWriteLocked))
        FDataTableLocks->TransUnlock();
}

}  // namespace cairn
