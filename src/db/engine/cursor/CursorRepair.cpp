// TDataCursor: repairing its table.
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/FileCopies.h"
#include "db/engine/cursor/TableRepair.h"
#include "db/engine/table/TableWriteLock.h"

#include <optional>
#include <stdexcept>

namespace cairn {

bool TDataCursor::RepairTable()
{
    if (!FIsOpen || !FRepairing)
        throw std::logic_error("RepairTable needs a cursor opened for repairing");
    CheckNotReadOnly();
    TTableWriteLock writeLock;
    if (Shared())
        writeLock = TTableWriteLock(*FDataTable);
    bool sound = false;
    // The trees are emptied and built anew in place: until they are whole,
    // a copy of the index file as it was is what a failed run puts back.
    std::optional<TFileCopies> indexAsFound;
    bool copied = false;  // a copy cut short must never be put back
    try {
        TIndexFile& index = FDataTable->IndexFile();
        indexAsFound.emplace(FDataDirectory);
        indexAsFound->Copy(index, index.FileName());
        copied = true;
        sound = TTableRepair(*FDataTable, ProperTableName(), this, FLogCallback).Run();
    } catch (...) {
        // What the failed run left in the caches must not reach the files;
        // the write lock goes after the index file was put back.
        FDataTable->FreeBuffers(false, false, false);
        if (copied)
            indexAsFound->Restore();
        throw;
    }
    writeLock.Release();
    SynchLastUpdateStamps();
    // The cursor reads the table with the definitions as mended.
    FRecordSize = FDataTable->DataFile().RecordLength();
    FFieldCount = FDataTable->DataFile().FieldCount();
    FFieldDefinitions.clear();
    CopyFieldDefinitions();
    FPosition.FCurrentRecord.assign(FRecordSize, 0);
    FChange.Size(FRecordSize);
    return sound;
}

}  // namespace cairn
