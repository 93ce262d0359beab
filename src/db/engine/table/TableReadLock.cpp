/*
 * Holds a table's read lock for the span of one operation, through the table object or directly on
 * its lock entry. The constructors record the lock's generation, Owns() compares it with the
 * entry's current one, and Release() unlocks while the two agree. At most one of the two pointers
 * is set, and it selects the matching unlock call.
 */
#include "db/engine/table/TableReadLock.h"

#include "db/engine/session/DataTableLocks.h"
#include "db/engine/table/DataTable.h"

#include <utility>

namespace cairn {

TTableReadLock::TTableReadLock(TDataTable& Table)
{
    TDataTableLocks* locks = Table.DataTableLocks();
    if (locks == nullptr || locks->LockStates() != 0)
        return;
    FChanged = Table.ReadLockTable();
    // ReadLockTable's result speaks of changes, not of success, so the entry is asked whether the
    // lock was granted.
    if (locks->Has(lsReadLocked)) {
        FTable = &Table;
        FGeneration = locks->ReadLockGeneration();
    }
}

TTableReadLock::TTableReadLock(TDataTableLocks& Entry)
{
    if (Entry.ReadLock()) {
        FEntry = &Entry;
        FGeneration = Entry.ReadLockGeneration();
    }
}

TTableReadLock::~TTableReadLock()
{
    Release();
}

TTableReadLock::TTableReadLock(TTableReadLock&& Other) noexcept
    : FTable(std::exchange(Other.FTable, nullptr)), FEntry(std::exchange(Other.FEntry, nullptr)),
      FGeneration(Other.FGeneration), FChanged(Other.FChanged)
{
}

TTableReadLock& TTableReadLock::operator=(TTableReadLock&& Other) noexcept
{
    if (this != &Other) {
        Release();
        FTable = std::exchange(Other.FTable, nullptr);
        FEntry = std::exchange(Other.FEntry, nullptr);
        FGeneration = Other.FGeneration;
        FChanged = Other.FChanged;
    }
    return *this;
}

bool TTableReadLock::Owns() const
{
    if (FTable == nullptr && FEntry == nullptr)
        return false;
    const TDataTableLocks* locks = FEntry != nullptr ? FEntry : FTable->DataTableLocks();
    return locks != nullptr && locks->Has(lsReadLocked) && locks->ReadLockGeneration() == FGeneration;
}

void TTableReadLock::Release() noexcept
{
    if (Owns()) {
        try {
            if (FEntry != nullptr)
                FEntry->ReadUnlock();
            else
                FTable->ReadUnlockTable();
        } catch (...) {
            // Surfaces with the next lock of the table.
        }
    }
    // Cleared even when unlocking failed or the lock was not owned, so a second Release() finds
    // nothing to do.
    FTable = nullptr;
    FEntry = nullptr;
}

}  // namespace cairn
