// TTableExport: an export's records read in batches down the active index,
// each batch under one table read lock, so that writers of other processes
// go on between two batches instead of waiting for the whole export.
//
// What a concurrent writer's rows do to the file: every row is read whole
// under the lock, so it is in the file whole or not at all, never mixed; no
// row is written twice (the export keeps the record identifiers it wrote);
// and every row that was there when the export began and is still there at
// its end is in the file. A row added meanwhile is in the file when the
// export had not yet passed its place in the index; a changed row shows its
// values either before or after the change. A change of another process can
// move a row from ahead of the export's place to behind it only by changing
// its key in the exported index (never in an index on the record identifier
// alone, as the log table's): then a closing pass writes, at the end of the
// file, each row that was there at the start and was passed over, and should
// the table change again during that pass, a last pass does the same under
// one read lock.
#include "db/engine/cursor/TableExport.h"

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/data/SlotRuns.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/table/DataTable.h"

#include <algorithm>

namespace cairn {

bool TTableExport::ReadBatch(TBatch& Batch)
{
    Batch.Images.clear();
    Batch.Count = 0;
    const TDataCursor::TReadLockScope scope(FCursor);
    Batch.Changed = FCursor.ReadLockTable() || Batch.Changed;
    TDataFile& data = FCursor.FDataTable->DataFile();
    if (!Batch.Started) {
        Batch.Started = true;
        Batch.LastRecordIDAtStart = data.GetLastRecordID();
        Batch.KeysCanMove = KeysCanMove();
    }
    TIndexTree tree = FCursor.ActiveTree();
    const std::uint16_t keySize = tree.Format().KeySize;
    std::uint32_t position = Batch.After.empty() ? 0 : tree.KeyPosition(Batch.After.data());
    TSlotRuns slots(data, &FCursor);
    TTreeLeaf leaf;
    while (Batch.Count < BatchRecords) {
        if (!leaf.Holds(position) && !tree.LeafAt(position, leaf))
            return false;
        const std::uint8_t* key = leaf.Key(position);
        const std::uint32_t number = leaf.RecordNumber(position++);
        // The last record of the batch before, unless it is gone.
        if (!Batch.After.empty() && std::equal(key, key + keySize, Batch.After.begin()))
            continue;
        Batch.After.assign(key, key + keySize);
        const std::span<const std::uint8_t> image = slots.Slot(static_cast<std::int32_t>(number)).Data();
        // Where no key can move, no row can be met twice.
        if (Batch.KeysCanMove) {
            const auto id = static_cast<std::size_t>(std::max(GetRecordID(image), 0));
            if (Batch.Written.Test(id) || (Batch.Passing && id > static_cast<std::size_t>(Batch.LastRecordIDAtStart)))
                continue;
            Batch.Written.Set(id);
        }
        Batch.Images.insert(Batch.Images.end(), image.begin(), image.begin() + std::min<std::size_t>(image.size(), FCursor.RecordSize()));
        Batch.Images.resize((Batch.Count + 1) * FCursor.RecordSize());
        ++Batch.Count;
    }
    return true;
}

bool TTableExport::KeysCanMove() const
{
    const TIndexDefinition& index = FCursor.FDataTable->IndexFile().GetIndexDefinition(FCursor.FIndexPos);
    return std::any_of(index.KeyFields.begin(), index.KeyFields.begin() + index.KeyFieldCount,
                       [](std::uint16_t Field) { return Field != RecordIDFieldNum; });
}

}  // namespace cairn
