// TDataTable: recreating a missing index file and rebuilding its primary
// index from the records.
//
// Both happen under the table's write lock, and only when a check made
// after taking it still finds the index missing: two processes that open the
// table at once must never both rebuild (the tree would take every record
// twice). A read-only table is never repaired.
#include "db/engine/core/DataEngine.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/table/ChangeJournal.h"
#include "db/engine/table/DataTable.h"
#include "platform/Platform.h"

namespace cairn {

bool TDataTable::NeedsPrimaryIndex() const
{
    return FIndexFile->GetIndexDefinition(0).KeyFieldCount == 0;
}

void TDataTable::RepairMissingIndex()
{
    // Let go of the file before waiting: the process recreating it needs it
    // to itself while it writes the new header.
    if (FIndexFile->IsOpen())
        FIndexFile->CloseFile();
    const bool locked = FDataTableLocks != nullptr && !FDataTableLocks->Has(lsWriteLocked);
    if (locked)
        FDataTableLocks->WriteLock(true);
    try {
        RecreateIndexFile();
        if (NeedsPrimaryIndex() && FRebuildMissingIndex)
            RebuildPrimaryIndex();
    } catch (...) {
        // A rebuild cut off half-way is put back to the file it found (or
        // none), which the next open rebuilds again.
        if (FJournal)
            FJournal->Undo();
        FreeBuffers(false, false, false);
        if (locked)
            FDataTableLocks->WriteUnlock(true);
        throw;
    }
    if (FJournal)
        FJournal->Commit();
    if (locked)
        FDataTableLocks->WriteUnlock(true);
}

void TDataTable::RecreateIndexFile()
{
    try {
        FIndexFile->OpenFile();
        return;
    } catch (const ECairnEngineError& e) {
        if (e.ErrorCode() != CAIRN_OSENOENT && e.ErrorCode() != CAIRN_READERR)
            throw;
    }
    CreateIndexFileAlone();
    // Slot 31 always holds the full-text definition, even without fields.
    FIndexFile->SetFullTextIndex({});
    FIndexFile->WriteHeader(true);
    FIndexFile->WriteIndexDefinitions(true);
    FIndexFile->CloseFile();
    FIndexFile->OpenFile();
}

void TDataTable::CreateIndexFileAlone()
{
    // A process opening the table without the lock may catch the new file
    // between its creation and our exclusive hold of it; it lets go as soon
    // as it finds the file unfinished, so a few short waits suffice.
    for (int attempt = 1;; ++attempt) {
        try {
            FIndexFile->CreateFile();
            return;
        } catch (const ECairnEngineError& e) {
            if (e.ErrorCode() != CAIRN_OSEACCES || attempt == 50)
                throw;
        }
        Clock().Sleep(20);
    }
}

void TDataTable::RebuildPrimaryIndex()
{
    // The data header is read again under the lock: another writer may have
    // added records since the file was opened.
    FDataFile->ReadHeader();
    FDataFile->FreeBuffers();
    FIndexFile->AddPrimaryIndex(TIndexDefinition{});
    TIndexTree tree = FIndexFile->Tree(0);
    const TKeyBuilder builder = FIndexFile->KeyBuilder(0);
    std::int32_t count = 0;
    for (std::int32_t number = 1; number <= FDataFile->IOBlocksUsed(); ++number) {
        TBufferRef slot;
        FDataFile->ReadRecordSlot(nullptr, number, TBufferedFile::DirectionForward, slot);
        const TRecord& record = slot.As<TRecord>();
        if (record.Status() != RecordActive)
            continue;
        tree.InsertKey(builder.GetKeyValues(record.Data()).data(), static_cast<std::uint32_t>(number));
        ++count;
    }
    FDataFile->SetRecordCount(count);
    UpdateHeaderStamps(true, true, false);
    // Index pages, definitions and header first; the data header, written
    // last, tells other processes the table changed.
    FIndexFile->FlushBuffers();
    FIndexFile->WriteIndexDefinitions(true);
    FIndexFile->WriteHeader(true);
    FDataFile->FlushBuffers();
    FDataFile->WriteHeader(true);
}

}  // namespace cairn
