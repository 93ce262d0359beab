#include "db/engine/cursor/TableRepair.h"

#include <algorithm>

#include "db/engine/core/ErrorCodes.h"
#include "db/engine/data/RecordLayout.h"

namespace cairn {

TTableRepair::TTableRepair(TDataTable& Table, const TRecordFormat& Format, TBufferCursor* ReadAhead, TLog Log)
    : FTable(Table), FFormat(Format), FReadAhead(ReadAhead), FLog(std::move(Log))
{
}

void TTableRepair::Log(const std::string& Message)
{
    ++FFound;
    if (FLog)
        FLog(Message);
}

bool TTableRepair::Run()
{
    const std::int32_t head = FTable.DataFile().Header().NextFreeRecord;
    RepairHeaders();
    WalkFreeChain(head);
    EmptyIndexes();
    RebuildFromRecords();
    if (FChainBroken) {
        Log("Free record chain not correct, error fixed");
        RelayFreeChain();
    } else {
        FLastFree = head;
    }
    Finish();
    return FFound == 0;
}

void TTableRepair::RepairHeaders()
{
    const TLog log = [this](const std::string& Message) { Log(Message); };
    FTable.DataFile().RepairHeader(false, log);
    FTable.IndexFile().RepairHeader(false, log);
    if (FTable.BlobFile() != nullptr && FTable.BlobFile()->IsOpen())
        FTable.BlobFile()->RepairHeader(false, log);
}

void TTableRepair::WalkFreeChain(std::int32_t Head)
{
    TDataFile& data = FTable.DataFile();
    FOnChain.Resize(static_cast<std::size_t>(data.IOBlocksUsed()) + 1);
    for (std::int32_t number = Head; number != 0;) {
        if (number < 1 || number > data.IOBlocksUsed() || FOnChain.Test(static_cast<std::size_t>(number))) {
            FChainBroken = true;
            return;
        }
        TBufferRef slot;
        data.ReadRecordSlot(nullptr, number, TBufferedFile::DirectionNone, slot);
        const TRecord& record = slot.As<TRecord>();
        if (record.Status() != RecordFree) {
            FChainBroken = true;
            return;
        }
        FOnChain.Set(static_cast<std::size_t>(number));
        number = record.NextFreeNumber();
    }
}

// A broken chain is laid anew in slot order; a sound one keeps its order,
// which says which slot the next insert reuses.
void TTableRepair::RelayFreeChain()
{
    TDataFile& data = FTable.DataFile();
    FLastFree = 0;
    for (std::int32_t number = 1; number <= data.IOBlocksUsed(); ++number) {
        TBufferRef slot;
        data.ReadRecordSlot(FReadAhead, number, TBufferedFile::DirectionForward, slot);
        TRecord& record = slot.As<TRecord>();
        if (record.Status() != RecordFree)
            continue;
        if (record.NextFreeNumber() != FLastFree)
            record.SetNextFreeNumber(FLastFree);
        FLastFree = number;
    }
}

void TTableRepair::EmptyIndexes()
{
    TIndexFile& index = FTable.IndexFile();
    // Indexes whose definitions could not be mended go; the last first, so
    // that the slots still to look at keep their numbers.
    for (std::size_t slot = index.IndexCount(); slot >= 1; --slot) {
        if (index.GetIndexDefinition(slot).RemoveIndex)
            index.DeleteIndex(slot, true);
    }
    // Every page goes: the trees are built anew, so neither a damaged page
    // nor a broken free-page chain is ever read again.
    FTable.EmptyIndex();
}

void TTableRepair::RebuildFromRecords()
{
    TDataFile& data = FTable.DataFile();
    data.FreeBuffers();
    for (std::int32_t number = 1; number <= data.IOBlocksUsed(); ++number)
        RepairSlot(number);
}

void TTableRepair::RepairSlot(std::int32_t Number)
{
    const std::string where = " for record " + std::to_string(Number);
    TBufferRef slot;
    FTable.DataFile().ReadRecordSlot(FReadAhead, Number, TBufferedFile::DirectionForward, slot);
    TRecord& record = slot.As<TRecord>();
    if (record.Status() != RecordActive && record.Status() != RecordFree) {
        // Its bytes stay: deleted, the record can still be brought back.
        Log("Invalid record status " + std::to_string(record.Status()) + where + ", error fixed and record deleted");
        record.SetStatus(RecordFree);
    }
    if (record.Status() == RecordFree) {
        FChainBroken = FChainBroken || !FOnChain.Test(static_cast<std::size_t>(Number));
        return;
    }
    const TMd5Digest hash = FFormat.CalcRecordHash(record.Data());
    if (hash != record.Hash()) {
        Log("Record hash not correct" + where + ", error fixed");
        record.SetHash(hash);
    }
    IndexRecord(Number, record.Data());
    ++FActive;
}

void TTableRepair::IndexRecord(std::int32_t Number, std::span<const std::uint8_t> Record)
{
    FLargestRecordID = std::max(FLargestRecordID, GetRecordID(Record));
    TIndexFile& index = FTable.IndexFile();
    for (std::size_t slot = 0; slot <= index.IndexCount(); ++slot) {
        const std::vector<std::uint8_t> key = index.KeyBuilder(slot).GetKeyValues(Record);
        try {
            index.Tree(slot).InsertKey(key.data(), static_cast<std::uint32_t>(Number));
        } catch (const ECairnEngineError& e) {
            // Only this record is left out of this index; it is not deleted,
            // its data would be gone with no copy of it anywhere.
            if (e.ErrorCode() != CAIRN_KEYVIOL)
                throw;
            Log("Duplicate key for record " + std::to_string(Number) + " in index " + index.IndexDisplayName(slot) +
                ", error cannot be fixed");
        }
    }
}

void TTableRepair::Finish()
{
    TDataFile& data = FTable.DataFile();
    TIndexFile& index = FTable.IndexFile();
    if (data.RecordCount() != FActive)
        Log("Record count not correct in table header (" + std::to_string(data.RecordCount()) + ", found " +
            std::to_string(FActive) + "), error fixed");
    data.SetRecordCount(FActive);
    // A header that did not reach the disk while records did would hand
    // their identifiers out again.
    if (data.GetLastRecordID() < FLargestRecordID) {
        Log("Last record identifier not correct in table header (" + std::to_string(data.GetLastRecordID()) +
            ", found " + std::to_string(FLargestRecordID) + "), error fixed");
        data.SetLastRecordID(FLargestRecordID);
    }
    data.SetNextFreeRecordNumber(FLastFree);
    FTable.UpdateHeaderStamps(true, true, false);
    // The index first: a data file written last is what tells other
    // processes the table changed, and it is the one part a rerun reads.
    index.FlushBuffers();
    index.WriteIndexDefinitions(true);
    index.WriteHeader(true);
    data.FlushBuffers();
    data.WriteHeader(true);
}

}  // namespace cairn
