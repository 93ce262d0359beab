// TDataCursor: changing and deleting the current record, and cancelling an
// edit begun with GetCurrentRecord(LockIt).
//
// The caller's buffer carries the record hash it was read with; when the
// slot's hash differs (another cursor or process changed the record) or the
// slot is free, 8708 is raised before anything is written. A change keeps the
// slot and its RecordID and moves only the keys that differ; a deletion
// takes every key out and puts the slot at the head of the free chain.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/RecordLayout.h"

#include <algorithm>
#include <cstring>

namespace cairn {

std::int32_t TDataCursor::CurrentSlotToChange()
{
    // The record the caller read was deleted meanwhile, though the position
    // moved on to a neighbour or past the end.
    if (FPosition.FCurrentRecordGone)
        CheckError(CAIRN_KEYORRECDELETED);
    if (FPosition.FBOF || FPosition.FEOF || FPosition.FCurRecordNumber == 0)
        CheckError(CAIRN_NOCURRREC);
    return FPosition.FCurRecordNumber;
}

// Reads the slot under the write lock and refuses a record changed or
// deleted since the caller read it.
TBufferRef TDataCursor::SlotUnchangedSince(std::span<const std::uint8_t> Record, std::int32_t Number)
{
    TBufferRef slot;
    while (!FDataTable->DataFile().ReadRecordSlot(this, Number, TBufferedFile::DirectionNone, slot)) {
    }
    const std::span<const std::uint8_t> image = slot->Data();
    const bool sameHash = std::equal(Record.begin() + RecordHashOffset, Record.begin() + RecordFieldsOffset,
                                     image.begin() + RecordHashOffset);
    if (image[RecordStatusOffset] == RecordFree || (!FExclusive && !sameHash))
        CheckError(CAIRN_KEYORRECDELETED);
    return slot;
}

void TDataCursor::ModifyRecord(std::span<std::uint8_t> Record, bool RefreshFilter)
{
    TChangeSteps steps;
    steps.Before = TTriggerType::BeforeUpdate;
    steps.ErrorType = TErrorType::Update;
    steps.PickSlot = [this] { return CurrentSlotToChange(); };
    steps.Check = [&](std::int32_t Number) {
        BuildChangedImage(Record, Number);
        PrepareBlobs(Record, FChange.FLastRecord);
    };
    steps.Write = [&](std::int32_t Number) { WriteChangedImage(Record, Number); };
    RunChange(steps, Record, RefreshFilter);
}

void TDataCursor::BuildChangedImage(std::span<const std::uint8_t> Record, std::int32_t Number)
{
    TBufferRef slot = SlotUnchangedSince(Record, Number);
    FChange.FLastRecord.assign(slot->Data().begin(), slot->Data().end());
    std::copy_n(Record.begin(), FRecordSize, FChange.FScratchRecord.begin());
    FChange.FScratchRecord[RecordStatusOffset] = RecordActive;
    // The identifier belongs to the slot, whatever the caller's buffer says.
    std::copy_n(FChange.FLastRecord.begin() + RecordNumberOffset, RecordHashOffset - RecordNumberOffset,
                FChange.FScratchRecord.begin() + RecordNumberOffset);
    TDataFile& data = FDataTable->DataFile();
    if (FHasAutoIncFields)
        FRecordFormat->SetAutoIncFields(FChange.FScratchRecord, data, false);
    if (FHasValidityChecks)
        FRecordFormat->CheckRecordValidity(FChange.FScratchRecord);
    const TMd5Digest hash = FRecordFormat->CalcRecordHash(FChange.FScratchRecord);
    std::copy(hash.begin(), hash.end(), FChange.FScratchRecord.begin() + RecordHashOffset);
    TIndexFile& index = FDataTable->IndexFile();
    for (std::size_t i = 0; i <= index.IndexCount(); ++i) {
        if (!index.GetIndexDefinition(i).KeyUnique)
            continue;
        const std::vector<std::uint8_t> key = GetKeyValues(i, FChange.FScratchRecord);
        const std::optional<std::uint32_t> holder = index.Tree(i).FindRecord(key.data());
        if (holder && static_cast<std::int32_t>(*holder) != Number)
            RaiseDuplicate(i);
    }
}

void TDataCursor::WriteChangedImage(std::span<std::uint8_t> Record, std::int32_t Number)
{
    const bool wroteBlobs = StoreBlobs();
    TIndexFile& index = FDataTable->IndexFile();
    for (std::size_t i = 0; i <= index.IndexCount(); ++i) {
        const std::vector<std::uint8_t> oldKey = GetKeyValues(i, FChange.FLastRecord);
        const std::vector<std::uint8_t> newKey = GetKeyValues(i, FChange.FScratchRecord);
        if (oldKey != newKey)
            index.Tree(i).UpdateKey(oldKey.data(), newKey.data(), static_cast<std::uint32_t>(Number));
    }
    TDataFile& data = FDataTable->DataFile();
    TBufferRef slot;
    while (!data.ReadRecordSlot(this, Number, TBufferedFile::DirectionNone, slot)) {
    }
    TRecord& record = slot.As<TRecord>();
    record.CopyBuffer(FChange.FScratchRecord);
    record.SetOriginalNumber(Number);
    if (FHasAutoIncFields)
        FRecordFormat->SetAutoIncFields(record.Data(), data, true);
    record.CopyToBuffer(FPosition.FCurrentRecord);
    FPosition.FCurRecordNumber = Number;
    std::memcpy(Record.data() + RecordNumberOffset, &Number, 4);
    slot.Release();
    FinishBlobs(Record);
    FlushChange(wroteBlobs);
}

void TDataCursor::DeleteRecord(std::span<std::uint8_t> Record, bool RefreshFilter)
{
    TChangeSteps steps;
    steps.Before = TTriggerType::BeforeDelete;
    steps.ErrorType = TErrorType::Delete;
    steps.PickSlot = [this] { return CurrentSlotToChange(); };
    steps.Check = [&](std::int32_t Number) { SlotUnchangedSince(Record, Number); };
    steps.Write = [&](std::int32_t Number) { WriteDeletion(Number); };
    RunChange(steps, Record, RefreshFilter);
}

void TDataCursor::WriteDeletion(std::int32_t Number)
{
    TDataFile& data = FDataTable->DataFile();
    TBufferRef slot;
    while (!data.ReadRecordSlot(this, Number, TBufferedFile::DirectionNone, slot)) {
    }
    TRecord& record = slot.As<TRecord>();
    record.CopyToBuffer(FPosition.FCurrentRecord);
    TIndexFile& index = FDataTable->IndexFile();
    for (std::size_t i = 0; i <= index.IndexCount(); ++i)
        index.Tree(i).DeleteKey(GetKeyValues(i, FPosition.FCurrentRecord).data());
    // The slot keeps its bytes for a repair to find; its values' blocks are reused.
    const bool freedBlobs = FreeRecordBlobs(FPosition.FCurrentRecord);
    data.FreeRecordSlot(record);
    record.SetDirty();
    data.DecRecordCount();
    slot.Release();
    FinishBlobs({});
    FlushChange(freedBlobs);
}

void TDataCursor::CancelRecord()
{
    TRecordLock locked = std::move(FChange.FEditLock);
    std::fill(FChange.FLastRecord.begin(), FChange.FLastRecord.end(), 0);
    // Values opened for the edit were only ever in memory.
    FBlobBuffers.clear();
    FPendingBlobs.clear();
    locked.Release();
}

void TDataCursor::CheckRecordBuffer(std::span<const std::uint8_t> Record) const
{
    if (Record.size() < FRecordSize)
        CheckError(CAIRN_INVALIDKEY, "record buffer too small");
}

void TDataCursor::RaiseDuplicate(std::size_t Slot) const
{
    TErrorNames names;
    names.TableName = ProperTableName();
    names.IndexName = FDataTable->IndexFile().IndexDisplayName(Slot);
    FDataDirectory.DataEngine().RaiseError(CAIRN_KEYVIOL, names);
}

}  // namespace cairn
