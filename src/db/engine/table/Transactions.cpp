// TDataTable: transactions.
#include "db/engine/table/DataTable.h"

namespace cairn {

void TDataTable::StartTransaction()
{
    FInTransaction = true;
}

void TDataTable::CommitTransaction(bool ForceFlush, bool ReleaseLocks)
{
    FInTransaction = false;
    FlushBuffers(false, true, true, FBlobFile != nullptr, ForceFlush);
    // The flush above runs while the locks still hold; with ReleaseLocks false they stay held.
    if (ReleaseLocks)
        UnlockAll(true);
}

void TDataTable::RollbackTransaction()
{
    FInTransaction = false;
    // Buffers are freed where a commit flushes them, again before unlocking.
    FreeBuffers(false, true, true);
    UnlockAll(true);
}

}  // namespace cairn
