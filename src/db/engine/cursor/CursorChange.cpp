// TDataCursor: the frame shared by inserting, changing and deleting records.
//
// One attempt takes the table write lock and the record lock of the slot it
// works on, checks the new state without writing anything, then writes the
// slot, the counters and the index keys and flushes them. A failure in the
// writing half drops the table's buffers and reads the headers again before
// any lock is released, so no other cursor or process ever sees a half-done
// change. A flush that fails part-way puts back what it wrote from the
// table's journal. Where a table keeps no journal (in memory, temporary), an
// insert whose flush failed after the operating system took some of its
// writes (the slot and some index pages, not the data header) is first
// undone in the cache, where it is complete, and the undoing flushed, so
// that the files hold the table as it was, with the slot on the free chain;
// one whose writes all failed left the files as they were. Only the
// locks the attempt took are released, the write lock last; the first error
// is the one reported. The error hook may ask for the attempt again, a
// bounded number of times.
#include "db/engine/blob/BlobFile.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/session/DataSession.h"

#include <algorithm>
#include <exception>

namespace cairn {

namespace {

// Writes the operating system took, in every file of the table.
std::int64_t WritesTaken(TDataTable& Table)
{
    const TBlobFile* blobs = Table.BlobFile();
    return Table.DataFile().WritesTaken() + Table.IndexFile().WritesTaken() + (blobs != nullptr ? blobs->WritesTaken() : 0);
}

template <class TStep>
void KeepFirstError(std::exception_ptr& FirstError, TStep&& Step) noexcept
{
    try {
        Step();
    } catch (...) {
        if (!FirstError)
            FirstError = std::current_exception();
    }
}

}  // namespace

void TDataCursor::RunTrigger(TTriggerType Type, std::span<std::uint8_t> Record, std::int32_t Number)
{
    if (FSuppressTriggers)
        return;
    FDataDirectory.DataEngine().Trigger(Type, &FDataDirectory.DataSession(), FChange.FLastRecord.data(), Record.data(),
                                        Number, this, &FDataDirectory);
}

void TDataCursor::RunChange(const TChangeSteps& Steps, std::span<std::uint8_t> Record, bool RefreshFilter)
{
    CheckNotReadOnly();
    CheckRecordBuffer(Record);
    const bool insert = Steps.ErrorType == TErrorType::Insert;
    for (int retries = 0;; ++retries) {
        if (insert)
            std::fill(FChange.FLastRecord.begin(), FChange.FLastRecord.end(), 0);
        else
            FChange.FLastRecord = FPosition.FCurrentRecord;
        RunTrigger(Steps.Before, Record, insert ? -1 : FPosition.FCurRecordNumber);
        try {
            ChangeAttempt(Steps, RefreshFilter);
            return;
        } catch (const std::exception& error) {
            std::fill(FChange.FLastRecord.begin(), FChange.FLastRecord.end(), 0);
            TErrorResponse response = TErrorResponse::Fail;
            if (!FSuppressTriggers)
                response = FDataDirectory.DataEngine().Error(Steps.ErrorType, &FDataDirectory.DataSession(), error,
                                                             Record.data(), insert ? -1 : FPosition.FCurRecordNumber, this,
                                                             &FDataDirectory);
            if (response == TErrorResponse::Abort)
                return;
            // A hook that keeps answering retry (say on a duplicate key that
            // cannot go away) must not hold the table forever.
            if (response != TErrorResponse::Retry || retries >= MaxChangeRetries)
                throw;
        }
    }
}

void TDataCursor::ChangeAttempt(const TChangeSteps& Steps, bool RefreshFilter)
{
    const std::uint8_t activeIndex = FIndexPos;
    std::exception_ptr error;
    const std::vector<std::uint8_t> currentRecord = FPosition.FCurrentRecord;
    const std::int32_t currentNumber = FPosition.FCurRecordNumber;
    const TDataHeader counters = FDataTable->DataFile().Header();
    const std::int64_t writesTaken = WritesTaken(*FDataTable);
    // The tree changes under the copied leaf.
    FPosition.FLeaf.Clear();
    bool writing = false;
    std::int32_t number = 0;
    TTableWriteLock writeLock;
    TRecordLock recordLock;
    try {
        if (FDataTable->InTransaction()) {
            if (PerformChangeDetection())
                RepositionCurrentRecord();
        } else {
            writeLock = TakeWriteLock();
        }
        number = Steps.PickSlot();
        FChange.FLastRecordNumber = number;
        // An edit locked by GetCurrentRecord(LockIt) ends here: its lock is
        // this attempt's to release (one of another slot at once).
        TRecordLock edit = std::move(FChange.FEditLock);
        if (edit.Number() == number)
            recordLock = std::move(edit);
        else
            edit = {};
        if (!recordLock.Owns())
            recordLock = TakeRecordLock(number);
        Steps.Check(number);
        // An exclusive table holds its changes back in the cache, which a
        // failed write step drops: the earlier changes reach the disk first,
        // so that only this one can be lost. A temporary table, and a table
        // being filled to replace another, is dropped whole on failure anyway.
        if (FExclusive && !FDataTable->InTransaction() && !FDataTable->Temporary() && !FFillingDisposableTable)
            FDataTable->FlushBuffers(false, false, false, false, false);
        writing = true;
        Steps.Write(number);
    } catch (...) {
        error = std::current_exception();
    }
    if (error && writing) {
        const bool flushFailed = FChange.FlushFailed();
        if (Steps.ErrorType == TErrorType::Insert && flushFailed && WritesTaken(*FDataTable) != writesTaken)
            KeepFirstError(error, [&] { UndoInsert(number, counters); });
        FPosition.FCurrentRecord = currentRecord;
        FPosition.FCurRecordNumber = currentNumber;
        KeepFirstError(error, [&] {
            // Nothing of a half-done change may reach the disk or stay visible.
            FDataTable->FreeBuffers(false, true, true);
            SynchLastUpdateStamps();
        });
    }
    KeepFirstError(error, [&] {
        SetActiveIndex(activeIndex);
        if (!error && RefreshFilter) {
            // Stand on the changed record, found again by its key (a deleted
            // one leaves the position on its successor). The change is
            // committed: a caller told it failed would make it again, so a
            // failure to find it leaves the cursor to find its way at its
            // next move instead.
            FPosition.FCurrentKey = GetKeyValues(FIndexPos, FPosition.FCurrentRecord);
            FPosition.FBOF = FPosition.FEOF = false;
            try {
                RepositionCurrentRecord();
                FPosition.FCurrentRecordGone = false;
            } catch (const ECairnEngineError&) {
                FPosition.FCurrentRecordGone = true;
            }
        }
    });
    KeepFirstError(error, [&] { recordLock.Release(); });
    KeepFirstError(error, [&] { writeLock.Release(); });
    if (!error)
        RunTrigger(Steps.After(), FPosition.FCurrentRecord, number);
    std::fill(FChange.FLastRecord.begin(), FChange.FLastRecord.end(), 0);
    FChange.FLastRecordNumber = 0;
    if (error)
        std::rethrow_exception(error);
}

void TDataCursor::UndoInsert(std::int32_t Number, const TDataHeader& Counters)
{
    TDataFile& data = FDataTable->DataFile();
    if (data.Header().RecordCount == Counters.RecordCount)
        return;  // the record never got into the cache
    data.SetLastRecordID(Counters.LastRecordID);
    data.SetLastAutoIncID(Counters.LastAutoIncID);
    WriteDeletion(Number);
}

}  // namespace cairn
