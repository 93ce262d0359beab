// TDataCursor: inserting a record (the frame around it is in CursorChange.cpp).
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/session/DataSession.h"

#include <algorithm>
#include <cstring>

namespace cairn {

// RunChange may run these steps several times, so Check builds everything afresh from Record.
// PickSlot only names the slot; WriteScratch allocates it.
void TDataCursor::AppendRecord(std::span<std::uint8_t> Record, bool RefreshFilter, bool SetRecordHash,
                               bool SkipKeyChecks, bool SkipAutoInc, bool CopyRecordNo)
{
    TChangeSteps steps;
    steps.Before = TTriggerType::BeforeInsert;
    steps.ErrorType = TErrorType::Insert;
    steps.PickSlot = [this] { return FDataTable->DataFile().GetNextFreeRecordNumber(); };
    steps.Check = [&](std::int32_t) {
        BuildScratch(Record, SetRecordHash, SkipKeyChecks, SkipAutoInc, CopyRecordNo);
        // Has to follow BuildScratch, which copies the whole of Record over the scratch and would
        // undo the BLOB fields settled here.
        PrepareBlobs(Record, {});
    };
    steps.Write = [&](std::int32_t Number) { WriteScratch(Record, Number); };
    RunChange(steps, Record, RefreshFilter);
}

// The order matters: auto-increment values are filled in before the validity checks see the
// record, and the hash is stamped once the identifier is in place. Duplicate keys are looked for
// last, on the finished image.
void TDataCursor::BuildScratch(std::span<const std::uint8_t> Record, bool SetRecordHash,
                               bool SkipKeyChecks, bool SkipAutoInc, bool CopyRecordNo)
{
    TDataFile& data = FDataTable->DataFile();
    std::copy_n(Record.begin(), FRecordSize, FChange.FScratchRecord.begin());
    FChange.FScratchRecord[RecordStatusOffset] = RecordActive;
    FChange.FMovedRecordID = false;
    FChange.FMovedAutoInc = 0;
    if (!CopyRecordNo)
        std::fill_n(FChange.FScratchRecord.begin() + RecordNumberOffset, 4, 0);
    if (FHasAutoIncFields && !SkipAutoInc)
        FRecordFormat->SetAutoIncFields(FChange.FScratchRecord, data, false);
    if (FHasValidityChecks)
        FRecordFormat->CheckRecordValidity(FChange.FScratchRecord);
    // Every table gets its identifier, with auto-increment fields or not.
    if (!FSuppressRecordIDs)
        FRecordFormat->SetRecordID(FChange.FScratchRecord, data, false);
    if (SetRecordHash)
        StampRecordHash();
    if (SkipKeyChecks)
        return;
    // An identifier that wrapped round may still be in use: the insert moves
    // on to the next free one. Each index needs at most one try more than
    // there are records.
    const std::int64_t limit =
        static_cast<std::int64_t>(FDataTable->IndexFile().IndexCount() + 1) * (data.RecordCount() + 1);
    // With an IndexCount of 2 and 10 records the limit is 3 * 11 = 33: tries 0 to 32 may move on,
    // and a clash at try 33 raises.
    for (std::int64_t tries = 0;; ++tries) {
        const std::optional<std::size_t> clash = DuplicateKeyIndex();
        if (!clash)
            return;
        if (tries >= limit || !MoveOnIdentifiers(*clash, Record, SkipAutoInc))
            RaiseDuplicate(*clash);
        // The identifiers in the scratch record have just changed, so the hash stamped before no
        // longer belongs to it.
        if (SetRecordHash)
            StampRecordHash();
    }
}

void TDataCursor::StampRecordHash()
{
    const TMd5Digest hash = FRecordFormat->CalcRecordHash(FChange.FScratchRecord);
    std::copy(hash.begin(), hash.end(), FChange.FScratchRecord.begin() + RecordHashOffset);
}

// Slots run from 0 up to and including IndexCount. The active index is left on the last one tried;
// ChangeAttempt sets the cursor's own again.
std::optional<std::size_t> TDataCursor::DuplicateKeyIndex()
{
    TIndexFile& index = FDataTable->IndexFile();
    for (std::size_t slot = 0; slot <= index.IndexCount(); ++slot) {
        if (!index.GetIndexDefinition(slot).KeyUnique)
            continue;
        SetActiveIndex(static_cast<std::uint8_t>(slot));
        if (index.Tree(slot).KeyExists(GetKeyValues(slot, FChange.FScratchRecord).data()))
            return slot;
    }
    return std::nullopt;
}

// Changes only the scratch record and notes the moves for WriteScratch. False means the clashing
// key holds nothing this insert may alter, and BuildScratch then reports the duplicate.
bool TDataCursor::MoveOnIdentifiers(std::size_t Slot, std::span<const std::uint8_t> Record, bool SkipAutoInc)
{
    const TIndexDefinition& definition = FDataTable->IndexFile().GetIndexDefinition(Slot);
    const auto keyFields = std::span(definition.KeyFields).first(definition.KeyFieldCount);
    const auto inKey = [&](std::uint16_t FieldNum) {
        return std::find(keyFields.begin(), keyFields.end(), FieldNum) != keyFields.end();
    };
    bool moved = false;
    if (!FSuppressRecordIDs && inKey(RecordIDFieldNum)) {
        PutRecordID(FChange.FScratchRecord, NextIdentifier(GetRecordID(FChange.FScratchRecord)));
        FChange.FMovedRecordID = moved = true;
    }
    // Only the values this insert handed out, never the caller's own.
    bool autoIncInKey = false;
    for (const TFieldDefinition& field : FFieldDefinitions)
        autoIncInKey = autoIncInKey || (IsAutoInc(field.DataType, field.SubType) && inKey(field.FieldNum));
    if (!FHasAutoIncFields || SkipAutoInc || !autoIncInKey)
        return moved;
    // One auto-increment field in the clashing key moves them all, in the key or not. A non-zero
    // indicator in Record marks a value the caller supplied, which stays; FMovedAutoInc keeps the
    // last value given.
    for (const TFieldDefinition& field : FFieldDefinitions) {
        if (!IsAutoInc(field.DataType, field.SubType) || field.ExpressionField || Record[field.Offset] != 0)
            continue;
        std::uint8_t* value = FChange.FScratchRecord.data() + field.Offset + 1;
        FChange.FMovedAutoInc = NextIdentifier(GetI32(value));
        PutI32(value, FChange.FMovedAutoInc);
        moved = true;
    }
    return moved;
}

void TDataCursor::WriteScratch(std::span<std::uint8_t> Record, std::int32_t Number)
{
    TDataFile& data = FDataTable->DataFile();
    // Comes first, because it writes the new chain references into the scratch record that is
    // copied to the slot below.
    const bool wroteBlobs = StoreBlobs();
    TBufferRef slot;
    while (!data.AllocateRecordSlot(this, slot)) {
    }
    // The record lock was taken on the number PickSlot gave, so a different slot here would be
    // written without its lock.
    if (slot->Number() != Number)
        CheckError(CAIRN_FILECORRUPT);
    TRecord& record = slot.As<TRecord>();
    record.CopyBuffer(FChange.FScratchRecord);
    // The slot carries its number on disk too; readers never rely on it.
    record.SetOriginalNumber(Number);
    data.IncRecordCount();
    if (FHasAutoIncFields)
        FRecordFormat->SetAutoIncFields(record.Data(), data, true);
    if (!FSuppressRecordIDs)
        FRecordFormat->SetRecordID(record.Data(), data, true);
    // Moved past identifiers in use: the counters follow, or every later
    // insert would try them again.
    if (FChange.FMovedRecordID)
        data.SetLastRecordID(GetRecordID(record.Data()));
    if (FChange.FMovedAutoInc != 0)
        data.SetLastAutoIncID(FChange.FMovedAutoInc);
    // Keys are taken from the record in the slot, after its identifiers are final, so that the
    // indexes agree with what is stored.
    TIndexFile& index = FDataTable->IndexFile();
    for (std::size_t i = 0; i <= index.IndexCount(); ++i) {
        SetActiveIndex(static_cast<std::uint8_t>(i));
        index.Tree(i).InsertKey(GetKeyValues(i, record.Data()).data(), static_cast<std::uint32_t>(Number));
    }
    // Must precede FinishBlobs, which copies the stored BLOB fields from FCurrentRecord into the
    // caller's record.
    record.CopyToBuffer(FPosition.FCurrentRecord);
    FPosition.FCurRecordNumber = Number;
    std::memcpy(Record.data() + RecordNumberOffset, &Number, 4);
    slot.Release();
    FinishBlobs(Record);
    // Run through Flush so that a raise leaves its mark set: ChangeAttempt reads it to tell a
    // failed flush from an earlier failure and to decide whether the insert must be undone.
    FChange.Flush([&] { FlushChange(wroteBlobs); });
}

}  // namespace cairn
