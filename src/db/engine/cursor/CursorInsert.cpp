// TDataCursor: inserting a record (the frame around it is in CursorChange.cpp).
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/session/DataSession.h"

#include <algorithm>
#include <cstring>

namespace cairn {

void TDataCursor::AppendRecord(std::span<std::uint8_t> Record, bool RefreshFilter, bool SetRecordHash,
                               bool SkipKeyChecks, bool SkipAutoInc, bool CopyRecordNo)
{
    TChangeSteps steps;
    steps.Before = TTriggerType::BeforeInsert;
    steps.ErrorType = TErrorType::Insert;
    steps.PickSlot = [this] { return FDataTable->DataFile().GetNextFreeRecordNumber(); };
    steps.Check = [&](std::int32_t) {
        BuildScratch(Record, SetRecordHash, SkipKeyChecks, SkipAutoInc, CopyRecordNo);
        PrepareBlobs(Record, {});
    };
    steps.Write = [&](std::int32_t Number) { WriteScratch(Record, Number); };
    RunChange(steps, Record, RefreshFilter);
}

void TDataCursor::BuildScratch(std::span<const std::uint8_t> Record, bool SetRecordHash,
                               bool SkipKeyChecks, bool SkipAutoInc, bool CopyRecordNo)
{
    TDataFile& data = FDataTable->DataFile();
    std::copy_n(Record.begin(), FRecordSize, FScratchRecord.begin());
    FScratchRecord[RecordStatusOffset] = RecordActive;
    if (!CopyRecordNo)
        std::fill_n(FScratchRecord.begin() + RecordNumberOffset, 4, 0);
    if (FHasAutoIncFields && !SkipAutoInc)
        FRecordFormat->SetAutoIncFields(FScratchRecord, data, false);
    if (FHasValidityChecks)
        FRecordFormat->CheckRecordValidity(FScratchRecord);
    // Every table gets its identifier, with auto-increment fields or not.
    if (!FSuppressRecordIDs)
        FRecordFormat->SetRecordID(FScratchRecord, data, false);
    if (SetRecordHash) {
        const TMd5Digest hash = FRecordFormat->CalcRecordHash(FScratchRecord);
        std::copy(hash.begin(), hash.end(), FScratchRecord.begin() + RecordHashOffset);
    }
    if (SkipKeyChecks)
        return;
    TIndexFile& index = FDataTable->IndexFile();
    for (std::size_t slot = 0; slot <= index.IndexCount(); ++slot) {
        if (!index.GetIndexDefinition(slot).KeyUnique)
            continue;
        SetActiveIndex(static_cast<std::uint8_t>(slot));
        if (index.Tree(slot).KeyExists(GetKeyValues(slot, FScratchRecord).data()))
            RaiseDuplicate(slot);
    }
}

void TDataCursor::WriteScratch(std::span<std::uint8_t> Record, std::int32_t Number)
{
    TDataFile& data = FDataTable->DataFile();
    const bool wroteBlobs = StoreBlobs();
    TBufferRef slot;
    while (!data.AllocateRecordSlot(this, slot)) {
    }
    if (slot->Number() != Number)
        CheckError(CAIRN_FILECORRUPT);
    TRecord& record = slot.As<TRecord>();
    record.CopyBuffer(FScratchRecord);
    // The slot carries its number on disk too; readers never rely on it.
    record.SetOriginalNumber(Number);
    data.IncRecordCount();
    if (FHasAutoIncFields)
        FRecordFormat->SetAutoIncFields(record.Data(), data, true);
    if (!FSuppressRecordIDs)
        FRecordFormat->SetRecordID(record.Data(), data, true);
    TIndexFile& index = FDataTable->IndexFile();
    for (std::size_t i = 0; i <= index.IndexCount(); ++i) {
        SetActiveIndex(static_cast<std::uint8_t>(i));
        index.Tree(i).InsertKey(GetKeyValues(i, record.Data()).data(), static_cast<std::uint32_t>(Number));
    }
    record.CopyToBuffer(FCurrentRecord);
    FCurRecordNumber = Number;
    std::memcpy(Record.data() + RecordNumberOffset, &Number, 4);
    slot.Release();
    FinishBlobs(Record);
    FFlushing = true;
    FlushBuffers(false, false, true, true, wroteBlobs);
    FFlushing = false;
}

}  // namespace cairn
