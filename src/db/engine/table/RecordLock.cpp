/*
 * Ties a record's lock to a handle's life, with FTable alone marking ownership: construction locks
 * through the table and sets it, a move passes it on, and Release, which the destructor and move
 * assignment also call, clears it and unlocks.
 */
#include "db/engine/table/RecordLock.h"

#include "db/engine/table/DataTable.h"

#include <utility>

namespace cairn {

TRecordLock::TRecordLock(TDataTable& Table, std::int32_t Number)
    : FChanged(Table.LockRecord(Number))
{
    FTable = &Table;
    FNumber = Number;
}

TRecordLock::~TRecordLock()
{
    try {
        Release();
    } catch (...) {
        // The table object releases what it holds when it closes.
    }
}

TRecordLock::TRecordLock(TRecordLock&& Other) noexcept
    : FTable(std::exchange(Other.FTable, nullptr)), FNumber(Other.FNumber), FChanged(Other.FChanged)
{
}

TRecordLock& TRecordLock::operator=(TRecordLock&& Other) noexcept
{
    if (this != &Other) {
        try {
            Release();
        } catch (...) {
            // As in the destructor.
        }
        FTable = std::exchange(Other.FTable, nullptr);
        FNumber = Other.FNumber;
        FChanged = Other.FChanged;
    }
    return *this;
}

void TRecordLock::Release()
{
    // FTable is cleared before the unlock, so the destructor does not repeat an UnlockRecord that
    // failed.
    if (TDataTable* table = std::exchange(FTable, nullptr))
        table->UnlockRecord(FNumber);
}

}  // namespace cairn
