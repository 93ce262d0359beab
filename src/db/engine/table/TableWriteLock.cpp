/*
 * Holds a table's write lock for one operation, through the table object or directly on its lock
 * entry. Whichever pointer is set marks the lock as taken here and selects the unlock call; both
 * stay null when the lock was held before or not granted. Destruction and assignment swallow an
 * unlocking error, while a direct Release() passes it on.
 */
#include "db/engine/table/TableWriteLock.h"

#include "db/engine/session/DataTableLocks.h"
#include "db/engine/table/DataTable.h"

#include <utility>

namespace cairn {

TTableWriteLock::TTableWriteLock(TDataTable& Table)
{
    TDataTableLocks* locks = Table.DataTableLocks();
    if (locks == nullptr || locks->Has(lsWriteLocked))
        return;
    try {
        FChanged = Table.WriteLockTable();
    } catch (...) {
        // WriteLockTable can throw with the lock already granted, and the destructor of a
        // half-built handle does not run, so the lock has to be given back here.
        if (locks->Has(lsWriteLocked)) {
            try {
                Table.WriteUnlockTable();
            } catch (...) {
                // The first error is the one reported.
            }
        }
        throw;
    }
    if (locks->Has(lsWriteLocked))
        FTable = &Table;
}

TTableWriteLock::TTableWriteLock(TDataTableLocks& Entry, bool TransLock)
{
    if (Entry.WriteLock(TransLock)) {
        FEntry = &Entry;
        // Kept because WriteUnlock must get the same flag as WriteLock did.
        FTransUnlock = TransLock;
    }
}

TTableWriteLock::~TTableWriteLock()
{
    try {
        Release();
    } catch (...) {
        // Surfaces with the next lock of the table.
    }
}

TTableWriteLock::TTableWriteLock(TTableWriteLock&& Other) noexcept
    : FTable(std::exchange(Other.FTable, nullptr)), FEntry(std::exchange(Other.FEntry, nullptr)),
      FTransUnlock(Other.FTransUnlock), FChanged(Other.FChanged)
{
}

TTableWriteLock& TTableWriteLock::operator=(TTableWriteLock&& Other) noexcept
{
    if (this != &Other) {
        try {
            Release();
        } catch (...) {
            // As in the destructor.
        }
        FTable = std::exchange(Other.FTable, nullptr);
        FEntry = std::exchange(Other.FEntry, nullptr);
        FTransUnlock = Other.FTransUnlock;
        FChanged = Other.FChanged;
    }
    return *this;
}

bool TTableWriteLock::Owns() const
{
    if (FEntry != nullptr)
        return FEntry->Has(lsWriteLocked);
    if (FTable == nullptr)
        return false;
    const TDataTableLocks* locks = FTable->DataTableLocks();
    return locks != nullptr && locks->Has(lsWriteLocked);
}

void TTableWriteLock::Release()
{
    // Asked before the pointers are cleared, as Owns() looks through them; clearing them before
    // the unlock leaves the handle empty when that raises.
    const bool owned = Owns();
    TDataTable* table = std::exchange(FTable, nullptr);
    TDataTableLocks* entry = std::exchange(FEntry, nullptr);
    if (!owned)
        return;
    if (entry != nullptr)
        entry->WriteUnlock(FTransUnlock);
    else
        table->WriteUnlockTable();
}

}  // namespace cairn
