#pragma once
// TDataCursor: one open view of one table of a folder. It holds its own copy
// of the table's field definitions, the active index with a position in it
// and its record buffers, and runs the record-level operations: reading in
// index order and inserting, with the locking, change detection and flushing
// around them. Cursors of a session on the same table share one TDataTable.
//
// Position (TPositionState, PositionState.h): in the active index's tree the
// current key and its 1-based ordinal; the gaps before the first and after
// the last record (both: nothing visible). After a change by another cursor
// or process the position is found again by the current key. The insert,
// change or deletion under way and an open edit keep their state in a
// TChangeState (ChangeState.h).
//
// The cursor keeps its own copy of the leaf that holds the current key, so a
// move within it reads no index page. In a shared table a read served from
// that copy and the record cache takes no lock: the tree is walked, and a
// record missing from the cache read, only under the table read lock, whose
// taking finds out whether another process changed the table; then the
// operation starts again from the current key.
//
// Reading results (not errors): 0 a record, 8705 beginning reached, 8706 end
// reached, 8709 no current record.
//
// Invariants:
//   1. The cursor is open (FIsOpen) exactly while FDataTable is set; then
//      FRecordSize, FFieldDefinitions and FRecordFormat describe the table's
//      records (FRecordFormat may be missing only on a cursor opened for
//      repairing).
//   2. FPosition and FChange keep the invariants their headers state.
//   3. FReadLock is set only inside an operation, to the handle of its
//      outermost TReadLockScope.
//   4. FLast*UpdateStamp are the table's stamps as this cursor last saw
//      them; a difference is how a change by another cursor is found.
//
// Not thread-safe: a cursor belongs to one session and one thread at a time.

#include "db/engine/core/DataBitmap.h"
#include "db/engine/core/EngineHooks.h"
#include "db/engine/core/SafeObject.h"
#include "db/engine/cursor/BlobBuffer.h"
#include "db/engine/cursor/ChangeState.h"
#include "db/engine/cursor/DataLossAccount.h"
#include "db/engine/cursor/ExportSettings.h"
#include "db/engine/cursor/PositionState.h"
#include "db/engine/cursor/TableStructure.h"
#include "db/engine/data/RecordFormat.h"
#include "db/engine/file/BufferedFileOwner.h"
#include "db/engine/table/DirectoryTables.h"
#include "db/engine/table/LockHandles.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cairn {

inline constexpr std::uint8_t IndexPosNone = 128;
inline constexpr std::uint16_t ReadOK = 0;

// Retry answers of the error hook taken per insert, change or deletion
// before the error passes on.
inline constexpr int MaxChangeRetries = 16;

class TDataCursor : public TSafeObject, public TBufferCursor {
public:
    TDataCursor(TDataDirectory& Owner, bool NoRemoteCall = true);
    ~TDataCursor() override;

    // --- naming (10031 on an open cursor) ---------------------------------------
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);
    const std::string& ErrorTableName() const { return FErrorTableName; }
    void SetErrorTableName(const std::string& Value) { FErrorTableName = NormalTableName(Value); }
    const std::string& ProperTableName() const { return FErrorTableName.empty() ? FTableName : FErrorTableName; }
    // Path and data-file extension dropped, cut to 60 characters.
    static std::string NormalTableName(const std::string& Value);
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);

    // --- opening and closing --------------------------------------------------
    void OpenCursor(bool NoRemoteCall = true, bool InitializeOnly = false);
    void CloseCursor(bool FreeIfTemporary = false);
    bool IsOpen() const { return FIsOpen; }
    TDataTable* DataTable() const { return FDataTable; }
    const std::vector<TFieldDefinition>& FieldDefinitions() const { return FFieldDefinitions; }
    const TRecordFormat& RecordFormat() const { return *FRecordFormat; }
    std::uint16_t RecordSize() const { return FRecordSize; }
    std::uint8_t IndexPos() const { return FIndexPos; }
    const std::string& IndexName() const { return FIndexName; }

    // --- record buffers of FRecordSize bytes ------------------------------------
    void InitRecord(std::span<std::uint8_t> Record) const { FRecordFormat->InitRecord(Record); }
    void ClearRecord(std::span<std::uint8_t> Record) const { FRecordFormat->ClearRecord(Record); }
    // The key of Record in the index of Slot.
    std::vector<std::uint8_t> GetKeyValues(std::size_t Slot, std::span<const std::uint8_t> Record) const;

    // --- positioning and reading ------------------------------------------------
    void SetToBegin();
    void SetToEnd();
    // An empty Record moves without copying.
    std::uint16_t GetNextRecord(std::span<std::uint8_t> Record = {});
    std::uint16_t GetPriorRecord(std::span<std::uint8_t> Record = {});
    // With LockIt the current slot is locked and the record hash in Record
    // compared with the current one: 8708 when it changed or was deleted.
    std::uint16_t GetCurrentRecord(std::span<std::uint8_t> Record, bool LockIt = false);
    std::int32_t RecordCount() const;
    std::int32_t RecordNumber() const;
    std::int32_t TotalRecordCount() const;
    std::int32_t PhysicalRecordNumber() const;
    bool AtBOF() const { return FPosition.FBOF; }
    bool AtEOF() const { return FPosition.FEOF; }
    // The current key in an index.
    std::uint16_t BookmarkSize() const;
    std::vector<std::uint8_t> GetBookmark() const;
    // Stands on the bookmarked record, or where it would stand when it is gone.
    void SetToBookmark(std::span<const std::uint8_t> Bookmark);

    // --- inserting -----------------------------------------------------------------
    void AppendRecord(std::span<std::uint8_t> Record, bool RefreshFilter = true, bool SetRecordHash = true,
                      bool SkipKeyChecks = false, bool SkipAutoInc = false, bool CopyRecordNo = false);

    // --- changing and deleting the current record --------------------------------
    // Record holds the new image, read with GetCurrentRecord (its record hash
    // tells whether the record changed since): 8708 when it did, 8709 when
    // there is no current record. An edit locked by GetCurrentRecord(LockIt)
    // ends with these, or with CancelRecord.
    void ModifyRecord(std::span<std::uint8_t> Record, bool RefreshFilter = true);
    void DeleteRecord(std::span<std::uint8_t> Record, bool RefreshFilter = true);
    void CancelRecord();

    // --- BLOB values of a record (CursorBlobs.cpp) ----------------------------------
    // Opens the value of BLOB field FieldNum of Record (a record read through
    // this cursor, or a new one) and puts the value's handle into the field,
    // so that AppendRecord or ModifyRecord store what PutBlob gave it; a field
    // holding a handle already keeps it. 10753 for a field that is not a BLOB.
    std::int32_t OpenBlob(std::span<std::uint8_t> Record, std::uint16_t FieldNum,
                          TBlobOpenMode Mode = TBlobOpenMode::Read);
    // The value, read on first use. When another cursor or process stored a
    // new value since the record was read, the value is read from the record
    // as it is now; 8708 when the record is gone. 10030 for an unknown handle.
    const std::vector<std::uint8_t>& GetBlob(std::int32_t Handle);
    // Replaces the value until the record is stored; empty makes the field
    // null. 10030 for a handle opened to read.
    void PutBlob(std::int32_t Handle, std::span<const std::uint8_t> Value);
    // Closes the value unstored; the field names the stored value again.
    void FreeBlob(std::span<std::uint8_t> Record, std::uint16_t FieldNum);
    // The value of the field, open or not.
    std::vector<std::uint8_t> ReadBlob(std::span<const std::uint8_t> Record, std::uint16_t FieldNum);
    std::size_t OpenBlobCount() const { return FBlobBuffers.size(); }
    // --- fields and export -------------------------------------------------------
    // Compared without regard to case; 9985 for an unknown name.
    const TFieldDefinition& GetFieldDefinitionByName(const std::string& Name) const;
    // Writes every record, from the first, into the settings' file and
    // returns how many it wrote. The records are read in batches, each under
    // the table read lock, which other processes' writers get in between
    // (TableExportBatch.cpp says what their changes do to the file). 9985
    // for an unknown column; 11310 for none, for a decimal separator equal
    // to the delimiter, for a delimiter that is a double quote or a line
    // break, or for a value that has no text; 11013 for a file of any table
    // of the folder or its lock file (by any name) and for a file the engine
    // has open; the file errors otherwise. Only the failures after the file
    // was made leave it behind; the table is never changed.
    std::uint32_t ExportTable(const TExportSettings& Settings);

    // --- locks, change detection, flushing ------------------------------------------
    // Takes the table read lock for the operation under way, which gives it
    // back when it ends (outside any, it is given back at once: the call then
    // only finds out whether another process changed the table).
    bool ReadLockTable() override;
    // The run of slots ahead in the copied leaf that follow each other
    // (N, N + 1, ... forward; N, N - 1, ... backward), at most the data
    // file's read-ahead count.
    std::int32_t RecordReadAhead(std::uint8_t Direction) override;
    std::int64_t TotalReadAheads() const { return FTotalReadAheads; }
    std::int64_t TotalSizeReadAheads() const { return FTotalSizeReadAheads; }
    void WriteLockTable();
    void WriteUnlockTable();
    void LockRecord(std::int32_t RecordToLock);
    void UnlockRecord(std::int32_t RecordToUnlock);
    // The user table lock (10258 when another holds a record or the table).
    void LockTable();
    void UnlockTable();
    // Whether the table object holds the current slot locked.
    bool RecordIsLocked() const;
    bool TableIsLocked() const;
    bool LockSemaphore(std::int32_t SemaphoreToLock);
    bool UnlockSemaphore(std::int32_t SemaphoreToUnlock);
    // Against this cursor's last-seen update stamps; no file is read.
    bool PerformChangeDetection();
    void SynchLastUpdateStamps();
    void RepositionCurrentRecord();
    void FlushBuffers(bool ForceFlush, bool AdjustBuffers, bool ForceDataHeader, bool ForceIndexHeader,
                      bool ForceBlobHeader);

    void FlushOSBuffers();
    // Drops the table's cached buffers unwritten.
    void FreeBuffers(bool AdjustBuffers, bool ReadHeaders, bool ReadIndexes);

    void CheckNotReadOnly() const;
    // 10253 unless the cursor is open exclusively.
    void CheckExclusive() const;
    void CheckNotOpen() const;
    // Raises ErrorCode with the cursor's names; nothing for 0.
    void CheckError(std::uint16_t ErrorCode, const std::string& ErrorMsg = {}) const;

    // --- whole tables (exclusive cursor: 10253; writable table and folder: 11013) ---
    // Validates Structure (sizes, offsets and key sizes stored back) and
    // creates the table the cursor names; 13060 when it exists, unless
    // Overwrite. The cursor stays closed. A failure leaves no file behind.
    void CreateTable(TTableStructure& Structure, bool Overwrite = false);
    // Restructures the closed table the cursor names (10031 when open) to
    // Structure; keeps the replaced files as backups unless NoBackup. The
    // outcome accounts for every row and value not carried over; when a loss
    // was not accepted (RestructureReport.h) the restructure was abandoned
    // and the table is as it was. EInterrupted, when the session asks for
    // it between records, abandons it too.
    TRestructureOutcome AlterTable(TTableStructure Structure, bool NoBackup);
    // Removes every record of the open table and resets its counters.
    void EmptyTable();

    // What a restructure reports: its progress, and each value it cannot
    // carry over (Continue false abandons it, StopAsking true ends the
    // calls and accepts the losses after it). Unset, every loss but the
    // values of dropped columns abandons the restructure.
    std::function<void(int PercentDone)> FProgressCallback;
    std::function<void(TDataLossCause Cause, const std::string& ContextInfo, bool& Continue, bool& StopAsking)>
        FDataLostCallback;

    // --- repairing (TCursorRepair, CursorRepair.h) ------------------------------
    // Rebuilds every index from the active records and the free-record chain
    // from the slots, after repairing the headers; each finding goes to
    // FLogCallback. Needs a cursor opened with FRepairing set; a shared one
    // takes the table write lock. True when nothing was found.
    bool RepairTable();
    // Set before opening: no header checks, no active index.
    bool FRepairing = false;
    std::function<void(const std::string&)> FLogCallback;

    bool FSuppressTriggers = false;
    bool FSuppressRecordIDs = false;
    bool FNoCursorChangeDetection = false;
    // Set on an exclusive cursor filling a table that is thrown away whole
    // when any write fails (a restructure's new table): its changes stay
    // held back in the cache instead of reaching the disk before each write.
    bool FFillingDisposableTable = false;

private:
    class TReadLockScope;
    class TReadFrame;
    void CheckWholeTableAccess() const;
    friend class TTableRebuild;
    friend class TIndexRebuild;
    friend class TTableExport;
    friend class TTableCreation;
    friend class TTableAlteration;
    friend class TCursorRepair;
    // Repositions when taking a lock found the table changed.
    void AfterLock(bool Changed);
    // The locks one operation holds (none where the cursor takes none).
    TTableWriteLock TakeWriteLock();
    TRecordLock TakeRecordLock(std::int32_t Number);
    // Calls Action with each active record in slot order until it returns false.
    void ForEachRecord(const std::function<bool(std::span<const std::uint8_t> Record)>& Action);
    struct TRestart {};  // another process changed the table mid-operation
    template <class TOperation>
    auto Restartable(TOperation&& Operation);
    // The read lock before the tree is walked; TRestart when taking it found a change.
    void TreeAccess();
    void KnownEndReached();
    // What an insert, change or deletion does inside the common frame.
    struct TChangeSteps {
        TTriggerType Before = TTriggerType::BeforeInsert;
        TErrorType ErrorType = TErrorType::Insert;
        std::function<std::int32_t()> PickSlot;        // the slot to lock, under the write lock
        std::function<void(std::int32_t Slot)> Check;  // raises before anything is written
        std::function<void(std::int32_t Slot)> Write;
        TTriggerType After() const { return static_cast<TTriggerType>(static_cast<int>(Before) + 1); }
    };

    void CopyFieldDefinitions();
    void SetActiveIndex(std::uint8_t Pos);
    void ResetBounds();
    bool Shared() const;
    TIndexTree ActiveTree();
    // Loads the key at the position's ordinal and its slot, reading records ahead in Direction.
    void LoadSequence(std::uint8_t Direction);
    void FirstKey();
    void LastKey();
    void StepForward();
    void StepBack();
    void ClearPosition();
    std::uint16_t Deliver(std::span<std::uint8_t> Record, std::uint16_t GapCode);
    void CheckUnchanged(std::span<const std::uint8_t> Record);
    void RunChange(const TChangeSteps& Steps, std::span<std::uint8_t> Record, bool RefreshFilter);
    void ChangeAttempt(const TChangeSteps& Steps, bool RefreshFilter);
    void BuildScratch(std::span<const std::uint8_t> Record, bool SetRecordHash,
                      bool SkipKeyChecks, bool SkipAutoInc, bool CopyRecordNo);
    void WriteScratch(std::span<std::uint8_t> Record, std::int32_t Number);
    void StampRecordHash();
    // The first unique index that holds the scratch record's key already.
    std::optional<std::size_t> DuplicateKeyIndex();
    // Moves the identifiers this insert handed out that are part of the
    // index's key on to their successors; false when there are none.
    bool MoveOnIdentifiers(std::size_t Slot, std::span<const std::uint8_t> Record, bool SkipAutoInc);
    std::int32_t CurrentSlotToChange();
    TBufferRef SlotUnchangedSince(std::span<const std::uint8_t> Record, std::int32_t Number);
    void BuildChangedImage(std::span<const std::uint8_t> Record, std::int32_t Number);
    void WriteChangedImage(std::span<std::uint8_t> Record, std::int32_t Number);
    void WriteDeletion(std::int32_t Number);
    void UndoInsert(std::int32_t Number, const TDataHeader& Counters);
    // Writes a changed row: its slot, the pages and headers it changed, the
    // data header last.
    void FlushChange(bool WroteBlobs);
    [[noreturn]] void RaiseDuplicate(std::size_t Slot) const;
    void CheckRecordBuffer(std::span<const std::uint8_t> Record) const;
    // BLOB values (CursorBlobs.cpp).
    TBlobFile& BlobFile() const;
    const TFieldDefinition& BlobField(std::uint16_t FieldNum) const;
    TBlobBuffer& BlobBuffer(std::int32_t Handle);
    TBlobBuffer BlobOfRecord(std::span<const std::uint8_t> Record, const TFieldDefinition& Field) const;
    void LoadBlob(TBlobBuffer& Blob);
    void RefindBlob(TBlobBuffer& Blob);
    std::optional<std::vector<std::uint8_t>> NewBlobValue(const TFieldDefinition& Field,
                                                          std::span<const std::uint8_t> Source, bool Insert);
    // Decides, without writing, what the record in FScratchRecord stores in
    // each BLOB field (Old: the stored image of a changed record, empty for
    // an insert) and makes sure the BLOB file has room for it (9479).
    void PrepareBlobs(std::span<const std::uint8_t> Source, std::span<const std::uint8_t> Old);
    // Writes the prepared values and puts their references into
    // FScratchRecord; true when a block changed.
    bool StoreBlobs();
    // Frees the chains of a record being deleted; true when one was freed.
    bool FreeRecordBlobs(std::span<const std::uint8_t> Image);
    // The stored record's BLOB fields into the caller's buffer, and every
    // open value closed: they are stored or gone now.
    void FinishBlobs(std::span<std::uint8_t> Record);
    void RunTrigger(TTriggerType Type, std::span<std::uint8_t> Record, std::int32_t Number);

    TDataDirectory& FDataDirectory;
    TDataTable* FDataTable = nullptr;
    std::string FTableName;
    std::string FErrorTableName;
    std::int32_t FLastDataUpdateStamp = 0;
    std::int32_t FLastIndexUpdateStamp = 0;
    std::int32_t FLastBlobUpdateStamp = 0;
    bool FIsOpen = false;
    bool FExclusive = false;
    bool FReadOnly = false;
    bool FMarkedReadOnly = false;
    TPositionState FPosition;
    TChangeState FChange;
    std::uint8_t FIndexPos = IndexPosNone;
    std::string FIndexName;
    std::vector<TFieldDefinition> FFieldDefinitions;
    std::unique_ptr<TRecordFormat> FRecordFormat;
    std::int32_t FLocaleID = 0;
    std::uint16_t FFieldCount = 0;
    std::uint16_t FRecordSize = 0;
    bool FHasValidityChecks = false;
    bool FHasDefaultValues = false;
    bool FHasAutoIncFields = false;
    std::map<std::int32_t, TBlobBuffer> FBlobBuffers;
    std::int32_t FLastBlobHandle = 0;
    std::vector<TPendingBlob> FPendingBlobs;
    // The read lock of the operation under way, owned by its outermost
    // TReadLockScope; none between operations.
    TTableReadLock* FReadLock = nullptr;
    std::int64_t FTotalReadAheads = 0;
    std::int64_t FTotalSizeReadAheads = 0;
};

// The read lock of one cursor operation: the outermost scope holds the
// handle that the operation's ReadLockTable calls take the lock into, and
// gives the lock back when it ends, also through an exception; a scope
// inside another adds nothing.
class TDataCursor::TReadLockScope {
public:
    explicit TReadLockScope(TDataCursor& Cursor) : FCursor(Cursor)
    {
        if (FCursor.FReadLock == nullptr)
            FCursor.FReadLock = &FLock;
    }
    ~TReadLockScope()
    {
        if (FCursor.FReadLock == &FLock)
            FCursor.FReadLock = nullptr;
    }
    TReadLockScope(const TReadLockScope&) = delete;
    TReadLockScope& operator=(const TReadLockScope&) = delete;

private:
    TDataCursor& FCursor;
    TTableReadLock FLock;  // released after the cursor lets go of it
};

}  // namespace cairn
