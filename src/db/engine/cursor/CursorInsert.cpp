// TDataCursor: inserting a record.
//
// One attempt takes the table write lock and the new slot's record lock,
// builds and checks the new image without writing anything, then writes the
// slot, the counters and every index key and flushes them. A failure in the
// writing half drops the table's buffers and reads the headers again before
// any lock is released, so no other cursor or process ever sees a half-done
// insert. Locks are released in reverse order, the write lock last; the
// first error is the one reported.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/session/DataSession.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace cairn {

// The locks one insert attempt took, released in reverse order.
struct TDataCursor::TInsertLocks {
    TDataCursor& Cursor;
    bool WriteLocked = false;
    std::int32_t RecordLocked = 0;

    void Release(std::exception_ptr& FirstError) noexcept
    {
        auto keep = [&](auto&& Step) {
            try {
                Step();
            } catch (...) {
                if (!FirstError)
                    FirstError = std::current_exception();
            }
        };
        if (RecordLocked != 0)
            keep([&] { Cursor.UnlockRecord(RecordLocked); });
        if (WriteLocked)
            keep([&] { Cursor.WriteUnlockTable(); });
        RecordLocked = 0;
        WriteLocked = false;
    }
};

void TDataCursor::RunTrigger(TTriggerType Type, std::span<std::uint8_t> Record, std::int32_t Number)
{
    if (FSuppressTriggers)
        return;
    FDataDirectory.DataEngine().Trigger(Type, &FDataDirectory.DataSession(), FLastRecord.data(), Record.data(),
                                        Number, this, &FDataDirectory);
}

void TDataCursor::AppendRecord(std::span<std::uint8_t> Record, bool RefreshFilter, bool SetRecordHash,
                               bool SkipKeyChecks, bool SkipAutoInc, bool CopyRecordNo)
{
    CheckNotReadOnly();
    if (Record.size() < FRecordSize)
        CheckError(CAIRN_INVALIDKEY, "record buffer too small");
    for (int retries = 0;; ++retries) {
        std::fill(FLastRecord.begin(), FLastRecord.end(), 0);
        RunTrigger(TTriggerType::BeforeInsert, Record, -1);
        try {
            InsertAttempt(Record, SetRecordHash, SkipKeyChecks, SkipAutoInc, CopyRecordNo, RefreshFilter);
            return;
        } catch (const std::exception& error) {
            std::fill(FLastRecord.begin(), FLastRecord.end(), 0);
            TErrorResponse response = TErrorResponse::Fail;
            if (!FSuppressTriggers)
                response = FDataDirectory.DataEngine().Error(TErrorType::Insert, &FDataDirectory.DataSession(),
                                                             error, Record.data(), -1, this, &FDataDirectory);
            if (response == TErrorResponse::Abort)
                return;
            // A hook that keeps answering retry (say on a duplicate key that
            // cannot go away) must not hold the table forever.
            if (response != TErrorResponse::Retry || retries >= MaxInsertRetries)
                throw;
        }
    }
}

void TDataCursor::InsertAttempt(std::span<std::uint8_t> Record, bool SetRecordHash, bool SkipKeyChecks,
                                bool SkipAutoInc, bool CopyRecordNo, bool RefreshFilter)
{
    TInsertLocks locks{*this};
    const std::uint8_t activeIndex = FIndexPos;
    std::exception_ptr error;
    bool written = false;
    std::int32_t number = 0;
    try {
        if (FDataTable->InTransaction()) {
            if (PerformChangeDetection())
                RepositionCurrentRecord();
        } else {
            locks.WriteLocked = Shared();
            WriteLockTable();
        }
        number = FDataTable->DataFile().GetNextFreeRecordNumber();
        FLastRecordNumber = number;
        LockRecord(number);
        locks.RecordLocked = FExclusive || FMarkedReadOnly ? 0 : number;
        BuildScratch(Record, SetRecordHash, SkipKeyChecks, SkipAutoInc, CopyRecordNo);
        written = true;
        WriteScratch(Record, number);
    } catch (...) {
        error = std::current_exception();
    }
    if (error && written) {
        try {
            // Nothing of a half-done insert may reach the disk or stay visible.
            FDataTable->FreeBuffers(false, true, true);
            SynchLastUpdateStamps();
        } catch (...) {
        }
    }
    try {
        SetActiveIndex(activeIndex);
        if (!error && RefreshFilter) {
            // Stand on the new record: found again by its key in the active index.
            FCurrentKey = GetKeyValues(FIndexPos, FCurrentRecord);
            FBOF = FEOF = false;
            RepositionCurrentRecord();
        }
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    locks.Release(error);
    if (!error)
        RunTrigger(TTriggerType::AfterInsert, FCurrentRecord, number);
    std::fill(FLastRecord.begin(), FLastRecord.end(), 0);
    FLastRecordNumber = 0;
    if (error)
        std::rethrow_exception(error);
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
        if (index.Tree(slot).KeyExists(GetKeyValues(slot, FScratchRecord).data())) {
            TErrorNames names;
            names.TableName = ProperTableName();
            names.IndexName = index.IndexDisplayName(slot);
            FDataDirectory.DataEngine().RaiseError(CAIRN_KEYVIOL, names);
        }
    }
}

void TDataCursor::WriteScratch(std::span<std::uint8_t> Record, std::int32_t Number)
{
    TDataFile& data = FDataTable->DataFile();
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
    FlushBuffers(false, false, true, true, false);
}

}  // namespace cairn
