#include "db/engine/cursor/TableRepair.h"

#include <algorithm>
#include <optional>

#include "db/engine/core/ErrorCodes.h"
#include "db/engine/cursor/RecordDescription.h"
#include "db/engine/data/DataErrors.h"
#include "db/engine/data/RecordHashBatch.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/data/SlotScan.h"

namespace cairn {

namespace {

// Whether an active slot, read at the header's record length, holds the
// hash its bytes give: a record written at that length.
bool HasSoundRecord(TDataFile& Data, const std::string& TableName)
{
    if (Data.RecordLength() < RecordFieldsOffset)
        return false;
    std::optional<TRecordFormat> format;
    try {
        format.emplace(Data.DataEngine(), TableName, Data.FieldDefinitions(), Data.RecordLength(), Data.LocaleID());
    } catch (const ECairnEngineError&) {
        // The fields do not fit the length. With no BLOB field a hash covers
        // the whole record, which no field definition is needed to read.
        format.emplace(Data.DataEngine(), TableName, std::vector<TFieldDefinition>{}, Data.RecordLength(),
                       Data.LocaleID());
    }
    const std::int64_t inFile = std::max<std::int64_t>(0, Data.GetSize() - Data.HeaderSize()) / Data.RecordLength();
    const auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(inFile, 0, Data.IOBlocksUsed()));
    if (count == 0)
        return false;
    std::int64_t added = 0;
    std::int64_t wrong = 0;
    TRecordHashBatch hashes(*format, [&wrong](std::int32_t, const TMd5Digest&) { ++wrong; });
    TSlotScan scan(Data, 1, count);
    for (std::int32_t number = 1; number <= count; ++number) {
        try {
            const TRecord* slot = scan.Next();
            if (slot != nullptr && slot->Status() == RecordActive) {
                hashes.Add(number, slot->Data());
                ++added;
            }
        } catch (const ECairnEngineError&) {
        }
    }
    hashes.Flush();
    return added > wrong;
}

}  // namespace

TTableRepair::TTableRepair(TDataTable& Table, std::string TableName, TBufferCursor* ReadAhead, TLog Log)
    : FTable(Table), FTableName(std::move(TableName)), FReadAhead(ReadAhead), FLog(std::move(Log))
{
}

void TTableRepair::Log(const std::string& Message)
{
    if (FHashes)
        FHashes->Flush();  // the findings of earlier records come first
    ++FFound;
    if (FLog)
        FLog(Message);
}

bool TTableRepair::Run()
{
    TDataFile& data = FTable.DataFile();
    // With no field the record length would come from nothing, and every
    // slot would be read at the wrong size.
    if (data.FieldCount() == 0)
        data.DataEngine().RaiseError(CAIRN_HEADERCORRUPT, TableErrorNames(FTableName));
    RefuseToMoveSoundRecords();
    const std::int32_t head = data.Header().NextFreeRecord;
    // An index file recreated at open for this repair has no primary index
    // yet: the automatic one, which the rebuild below fills.
    TIndexFile& index = FTable.IndexFile();
    if (FTable.MissingIndex() && index.GetIndexDefinition(0).KeyFieldCount == 0)
        index.AddPrimaryIndex(TIndexDefinition{});
    RepairHeaders();
    // Raises 8961 while nothing has been written, when even the repaired
    // header gives no layout the slots fit.
    FFormat.emplace(data.DataEngine(), FTableName, data.FieldDefinitions(), data.RecordLength(), data.LocaleID());
    FHashes.emplace(*FFormat, [this](std::int32_t Number, const TMd5Digest& Hash) { RepairHash(Number, Hash); });
    WalkFreeChain(head);
    EmptyIndexes();
    RebuildFromRecords();
    CheckBlobValues();
    if (FChainBroken) {
        Log("Free record chain not correct, error fixed");
        RelayFreeChain();
    } else {
        FLastFree = head;
    }
    Finish();
    return FFound == 0;
}

// Records whose hashes are right at the header's record length were written
// at it: what is damaged is the field definitions, and a record length
// taken from them would read every record at the wrong place and cut the
// file to the new length. Nothing is written yet: the repair refuses.
void TTableRepair::RefuseToMoveSoundRecords()
{
    TDataFile& data = FTable.DataFile();
    if (data.RepairedRecordLength() == data.RecordLength() || !HasSoundRecord(data, FTableName))
        return;
    Log("Invalid physical record length in table header, its records are sound at this length and the field "
        "definitions do not fit it, error cannot be fixed");
    data.DataEngine().RaiseError(CAIRN_HEADERCORRUPT, TableErrorNames(FTableName));
}

void TTableRepair::RepairHeaders()
{
    const TLog log = [this](const std::string& Message) { Log(Message); };
    TDataFile& data = FTable.DataFile();
    data.RepairHeader(false, log);
    // The index definitions are checked against the fields as mended.
    FTable.IndexFile().SetTable(data);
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
    FCounters.emplace(data);
    data.FreeBuffers();
    // The slots are read in large runs past the cache; only a slot that must
    // change is read into the cache, behind the scan, to be written back.
    FFills = IndexFills(FTable.IndexFile());
    TSlotScan scan(data, 1, data.IOBlocksUsed());
    while (TRecord* slot = scan.Next())
        RepairSlot(scan.Number(), *slot);
    FHashes->Flush();
    for (TIndexFill& fill : FFills)
        fill.Loader.Finish();
    FFills.clear();
}

void TTableRepair::RepairSlot(std::int32_t Number, const TRecord& Record)
{
    if (Record.Status() != RecordActive && Record.Status() != RecordFree) {
        // Its bytes stay: deleted, the record can still be brought back.
        Log("Invalid record status " + std::to_string(Record.Status()) + " for record " + std::to_string(Number) +
            ", error fixed and record deleted");
        ChangeSlot(Number, [](TRecord& Slot) { Slot.SetStatus(RecordFree); });
        return NoteFreeSlot(Number);
    }
    if (Record.Status() == RecordFree)
        return NoteFreeSlot(Number);
    FHashes->Add(Number, Record.Data());
    IndexRecord(Number, Record.Data());
    if (FFormat->HasBlobFields()) {
        std::vector<TBlobFieldReference> values = CollectBlobReferences(FFormat->Fields(), Record.Data(), Number);
        FBlobValues.insert(FBlobValues.end(), values.begin(), values.end());
    }
    FCounters->Visit(*FFormat, Record.Data());
    ++FActive;
}

// The bytes changed since the hash was written: a value flipped on the disk,
// or a slot only partly written. The record stays either way; a hash is
// mended only over values a write could have stored.
void TTableRepair::RepairHash(std::int32_t Number, const TMd5Digest& Hash)
{
    TBufferRef slot;
    FTable.DataFile().ReadRecordSlot(nullptr, Number, TBufferedFile::DirectionNone, slot);
    const TRecordDescription description = DescribeRecord(*FFormat, slot->Data());
    const std::string finding =
        "Record hash not correct for record " + std::to_string(Number) + " (" + description.Text + "), record kept";
    slot.Release();
    if (!description.ValuesValid)
        return Log(finding + ", a value is not valid for its type, error cannot be fixed");
    Log(finding + ", its values are valid for their types and its hash is mended, error fixed");
    ChangeSlot(Number, [&Hash](TRecord& Slot) { Slot.SetHash(Hash); });
}

// A chain's blocks cannot be told from another's once its links are
// broken: the values stay as they are, and so do their records.
void TTableRepair::CheckBlobValues()
{
    TBlobFile* blob = FTable.BlobFile();
    if (blob == nullptr || !blob->IsOpen() || !FFormat->HasBlobFields())
        return;
    for (const std::string& finding : CheckBlobFile(*blob, FBlobValues))
        Log(finding + ", error cannot be fixed");
    FBlobValues.clear();
}

void TTableRepair::ChangeSlot(std::int32_t Number, const std::function<void(TRecord&)>& Change)
{
    // The changed slot stays in the cache, dirty, until the flush.
    TBufferRef slot;
    FTable.DataFile().ReadRecordSlot(nullptr, Number, TBufferedFile::DirectionNone, slot);
    Change(slot.As<TRecord>());
}

void TTableRepair::NoteFreeSlot(std::int32_t Number)
{
    FChainBroken = FChainBroken || !FOnChain.Test(static_cast<std::size_t>(Number));
}

void TTableRepair::IndexRecord(std::int32_t Number, std::span<const std::uint8_t> Record)
{
    for (std::size_t slot = 0; slot < FFills.size(); ++slot) {
        TIndexFill& fill = FFills[slot];
        try {
            fill.Loader.Add(fill.BuildKey(Record), static_cast<std::uint32_t>(Number));
        } catch (const ECairnEngineError& e) {
            // Only this record is left out of this index; it is not deleted,
            // its data would be gone with no copy of it anywhere.
            if (e.ErrorCode() != CAIRN_KEYVIOL)
                throw;
            Log("Duplicate key for record " + std::to_string(Number) + " in index " +
                FTable.IndexFile().IndexDisplayName(slot) + ", error cannot be fixed");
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
    for (const std::string& Finding : FCounters->Findings())
        Log(Finding + ", error fixed");
    FCounters->Apply();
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
