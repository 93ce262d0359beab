// TCursorRepair: repairing a cursor's table.
#include "db/engine/cursor/CursorRepair.h"

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/FileCopies.h"
#include "db/engine/cursor/TableRepair.h"
#include "db/engine/table/TableWriteLock.h"

#include <optional>
#include <stdexcept>

namespace cairn {

bool TCursorRepair::Run()
{
    if (!FCursor.FIsOpen || !FCursor.FRepairing)
        throw std::logic_error("RepairTable needs a cursor opened for repairing");
    FCursor.CheckNotReadOnly();
    TTableWriteLock writeLock;
    if (FCursor.Shared())
        writeLock = TTableWriteLock(*FCursor.FDataTable);
    bool sound = false;
    // The trees are emptied and built anew in place: until they are whole,
    // a copy of the index file as it was is what a failed run puts back.
    std::optional<TFileCopies> indexAsFound;
    bool copied = false;  // a copy cut short must never be put back
    try {
        TIndexFile& index = FCursor.FDataTable->IndexFile();
        indexAsFound.emplace(FCursor.FDataDirectory);
        indexAsFound->Copy(index, index.FileName());
        copied = true;
        sound = TTableRepair(*FCursor.FDataTable, FCursor.ProperTableName(), &FCursor, FCursor.FLogCallback).Run();
    } catch (...) {
        // What the failed run left in the caches must not reach the files;
        // the write lock goes after the index file was put back.
        FCursor.FDataTable->FreeBuffers(false, false, false);
        if (copied)
            indexAsFound->Restore();
        throw;
    }
    writeLock.Release();
    FCursor.SynchLastUpdateStamps();
    // The cursor reads the table with the definitions as mended.
    FCursor.FRecordSize = FCursor.FDataTable->DataFile().RecordLength();
    FCursor.FFieldCount = FCursor.FDataTable->DataFile().FieldCount();
    FCursor.FFieldDefinitions.clear();
    FCursor.CopyFieldDefinitions();
    FCursor.FPosition.FCurrentRecord.assign(FCursor.FRecordSize, 0);
    FCursor.FChange.Size(FCursor.FRecordSize);
    return sound;
}

bool TDataCursor::RepairTable()
{
    return TCursorRepair(*this).Run();
}

}  // namespace cairn
