// TDataCursor: repairing its table.
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/TableRepair.h"

#include <stdexcept>

namespace cairn {

bool TDataCursor::RepairTable()
{
    if (!FIsOpen || !FRepairing)
        throw std::logic_error("RepairTable needs a cursor opened for repairing");
    CheckNotReadOnly();
    TDataTableLocks* locks = Shared() ? FDataTable->DataTableLocks() : nullptr;
    if (locks != nullptr)
        FDataTable->WriteLockTable();
    bool sound = false;
    try {
        sound = TTableRepair(*FDataTable, *FRecordFormat, this, FLogCallback).Run();
    } catch (...) {
        // What the failed run left in the caches must not reach the files.
        FDataTable->FreeBuffers(false, false, false);
        if (locks != nullptr)
            FDataTable->WriteUnlockTable();
        throw;
    }
    if (locks != nullptr)
        FDataTable->WriteUnlockTable();
    SynchLastUpdateStamps();
    return sound;
}

}  // namespace cairn
