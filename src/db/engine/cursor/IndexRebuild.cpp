/*
 * Replaces a table's index definitions in place and, where a tree differs, refills the trees from
 * the stored records. Run drives it all: flush, copy the index file aside, apply the definitions,
 * index the records, remove those that broke a unique key, then write the header. FRemoved carries
 * the record numbers from the indexing scan to the removal, so the data file is untouched until
 * the scan is over. Up to the header update a failure goes through Abandon, which needs the cursor
 * still open.
 */
#include "db/engine/cursor/IndexRebuild.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/TableAlteration.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/index/IndexFill.h"
#include "db/engine/session/DataSession.h"

namespace cairn {

TIndexRebuild::TIndexRebuild(TDataCursor& Old, TTableStructure Structure, bool NoBackup)
    : FOld(Old),
      FDirectory(Old.FDataDirectory),
      FStructure(std::move(Structure)),
      FNoBackup(NoBackup),
      FReport(Old, Old.FDataDirectory.DataSession()),
      FCopies(Old.FDataDirectory)
{
}

void TIndexRebuild::CopyAside(TEngineFile& File, const std::string& BackupExtension)
{
    FCopies.Copy(File, FDirectory.TableFileName(FOld.TableName(), BackupExtension));
}

// Whether any tree differs; new names alone keep the trees.
bool TIndexRebuild::TreesChange() const
{
    // The counts are compared first, so the loop looks at the same slots on both sides: with two
    // secondary indexes, slots 0, 1, 2 and FullTextSlot.
    const TIndexFile& index = FOld.FDataTable->IndexFile();
    if (FStructure.IndexCount != index.IndexCount()) return true;
    for (std::size_t slot = 0; slot < IndexSlotCount; ++slot)
        if ((slot <= FStructure.IndexCount || slot == FullTextSlot) &&
            !SameIndexTree(FStructure.Indexes[slot], index.GetIndexDefinition(slot)))
            return true;
    return false;
}

void TIndexRebuild::ApplyDefinitions(bool Trees)
{
    TIndexFile& index = FOld.FDataTable->IndexFile();
    if (!Trees) {
        for (std::size_t slot = 0; slot < IndexSlotCount; ++slot)
            if (slot <= FStructure.IndexCount || slot == FullTextSlot)
                index.SetIndexDefinition(slot, FStructure.Indexes[slot]);
        return;
    }
    // Going down from the highest slot keeps the remaining slot numbers valid even if a deletion
    // moves later ones. The primary index goes last and is added back first.
    for (std::size_t slot = index.IndexCount(); slot >= 1; --slot) index.DeleteIndex(slot, true);
    index.DeleteIndex(0, false);
    index.AddPrimaryIndex(FStructure.Indexes[0]);
    for (std::size_t slot = 1; slot <= FStructure.IndexCount; ++slot) index.AddSecondaryIndex(FStructure.Indexes[slot]);
    const TIndexDefinition& text = FStructure.Indexes[FullTextSlot];
    index.SetFullTextIndex({text.KeyFields.begin(), text.KeyFields.begin() + text.KeyFieldCount});
    // Every page goes; the trees are filled anew from the records.
    FOld.FDataTable->EmptyIndex();
}

// Scans the records once and feeds all trees together. A duplicate does not end the scan, so the
// account covers the whole table even when the loss is refused.
void TIndexRebuild::IndexRecords()
{
    TIndexFile& index = FOld.FDataTable->IndexFile();
    std::vector<TIndexFill> fills = IndexFills(index);
    const std::int32_t total = FOld.FDataTable->DataFile().IOBlocksUsed();
    FOld.ForEachRecord([&](std::span<const std::uint8_t> Record) {
        FReport.CheckInterrupt();
        const std::int32_t number = GetI32(Record.data() + RecordNumberOffset);
        FReport.Progress(number, total);
        for (TIndexFill& fill : fills) fill.BuildKey(Record);
        // Checked in every tree before the first insert: a record left out
        // is in none of them.
        for (std::size_t slot = 0; slot < fills.size(); ++slot) {
            // The position in fills serves as the slot number. If record 7 is new to slot 0 but
            // repeats a key in slot 1, it is counted once, under slot 1, and no loader gets it;
            // adding to slot 0 before this check would leave an entry for a removed record.
            if (!index.GetIndexDefinition(slot).KeyUnique || !fills[slot].Loader.Contains(fills[slot].Key.data()))
                continue;
            FReport.DataLost(TDataLossKind::DuplicateKey, index.IndexDisplayName(slot));
            FRemoved.push_back(number);
            return true;
        }
        for (TIndexFill& fill : fills) fill.Loader.Add(fill.Key.data(), static_cast<std::uint32_t>(number));
        return true;
    });
    for (TIndexFill& fill : fills) fill.Loader.Finish();
}

void TIndexRebuild::RemoveRecords()
{
    TDataTable& table = *FOld.FDataTable;
    const TDataEngine& engine = FDirectory.DataEngine();
    // Copied before the first slot is freed, so that Abandon can still bring the removed records
    // back.
    CopyAside(table.DataFile(), engine.FDataBackupExtension);
    if (table.BlobFile() != nullptr) CopyAside(*table.BlobFile(), engine.FBlobBackupExtension);
    TDataFile& data = table.DataFile();
    std::vector<std::uint8_t> image(FOld.RecordSize());
    for (const std::int32_t number : FRemoved) {
        TBufferRef slot;
        // Repeats until the read reports success; only then is the slot's buffer used.
        while (!data.ReadRecordSlot(&FOld, number, TBufferedFile::DirectionNone, slot)) {
        }
        TRecord& record = slot.As<TRecord>();
        record.CopyToBuffer(image);
        FOld.FreeRecordBlobs(image);
        data.FreeRecordSlot(record);
        record.SetDirty();
        data.DecRecordCount();
    }
}

void TIndexRebuild::Abandon()
{
    // The copies are written back through the table's open files, so on a closed cursor there is
    // nothing to restore into.
    if (!FOld.IsOpen()) return;
    // What the rebuild left in the caches must not reach the files, which
    // get back what the copies hold.
    FOld.FDataTable->FreeBuffers(false, false, false);
    FCopies.Restore();
    FOld.FDataTable->FreeBuffers(false, true, true);
    FOld.CloseCursor();
}

TRestructureOutcome TIndexRebuild::Run()
{
    TDataTable& table = *FOld.FDataTable;
    const TDataEngine& engine = FDirectory.DataEngine();
    bool committed = false;
    try {
        // The copies are read from the files, so changes still in the caches have to be written
        // first.
        table.FlushBuffers(false, true, true, table.BlobFile() != nullptr, false);
        CopyAside(table.IndexFile(), engine.FIndexBackupExtension);
        // Must be asked before the definitions are applied, since it compares the new structure
        // with what the index file holds now.
        const bool trees = TreesChange();
        ApplyDefinitions(trees);
        if (trees) IndexRecords();
        if (FReport.Refused()) {
            Abandon();
            return {true, FReport.Losses()};
        }
        if (!FRemoved.empty()) RemoveRecords();
        // Done while Abandon can still take everything back; an obstacle on a backup name found
        // later would meet a table already changed.
        if (!FNoBackup && !FDirectory.InMemory()) FCopies.ClearBackups();
        TTableAlteration(FOld).UpdateHeaderOnly(FStructure);
        // From here the new state stands: a later error only closes the cursor and is passed on,
        // without restoring the copies.
        committed = true;
        FOld.CloseCursor();
    } catch (...) {
        try {
            if (!committed) Abandon();
            else if (FOld.IsOpen()) FOld.CloseCursor();
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    // The copies not kept are deleted with FCopies.
    if (!FNoBackup && !FDirectory.InMemory()) FCopies.Keep();
    FReport.Progress(1, 1);
    return {false, FReport.Losses()};
}

}  // namespace cairn
