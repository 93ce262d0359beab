// TDataCursor: positioning on the active index's tree, reading, the read
// frame with change detection, counts and bookmarks.
//
// The position is the current key and its ordinal. Every move looks the key
// up by ordinal through the tree's subtree counts, so a change made by
// another cursor or process between two moves is met by finding the current
// key again (RepositionCurrentRecord), never by trusting a stale slot number:
// freed slots are reused at once and may hold another record.
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/session/DataSession.h"

#include <algorithm>

namespace cairn {

// Wraps every reading and positioning operation: the table read lock (at
// once in strict mode, else the cursor-level check), a position refresh on a
// detected change, and the release of a read lock taken meanwhile.
class TDataCursor::TReadFrame {
public:
    explicit TReadFrame(TDataCursor& Cursor) : FCursor(Cursor)
    {
        bool changed = false;
        // Tree pages are read without asking the cursor, so a shared cursor
        // holds the read lock for the whole operation: a writer in another
        // process can never be seen half-way.
        if (FCursor.Shared())
            changed = FCursor.ReadLockTable();
        else if (!FCursor.FNoCursorChangeDetection)
            changed = FCursor.PerformChangeDetection();
        if (changed || FCursor.PerformChangeDetection())
            FCursor.RepositionCurrentRecord();
    }
    ~TReadFrame()
    {
        try {
            FCursor.ReadUnlockTable();
        } catch (...) {
            // The lock file's errors on unlocking surface with the next lock.
        }
    }
    TReadFrame(const TReadFrame&) = delete;
    TReadFrame& operator=(const TReadFrame&) = delete;

private:
    TDataCursor& FCursor;
};

void TDataCursor::SetActiveIndex(std::uint8_t Pos)
{
    FIndexPos = Pos;
    FIndexName = Pos == 0 ? std::string() : FDataTable->IndexFile().GetIndexDefinition(Pos).IndexName;
}

TIndexTree TDataCursor::ActiveTree()
{
    return FDataTable->IndexFile().Tree(FIndexPos);
}

std::vector<std::uint8_t> TDataCursor::GetKeyValues(std::size_t Slot, std::span<const std::uint8_t> Record) const
{
    return FDataTable->IndexFile().KeyBuilder(Slot).GetKeyValues(Record);
}

void TDataCursor::ResetBounds()
{
    FBeginSequenceNumber = 1;
    FEndSequenceNumber = FDataTable->DataFile().RecordCount();
}

void TDataCursor::ClearPosition()
{
    FBOF = FEOF = true;
    FCurrentRecordGone = false;
    FSequenceNumber = 0;
    FBeginSequenceNumber = FEndSequenceNumber = 0;
    FCurRecordNumber = 0;
    FCurrentKey.clear();
    std::fill(FCurrentRecord.begin(), FCurrentRecord.end(), 0);
}

void TDataCursor::LoadSequence()
{
    FCurrentRecordGone = false;
    const std::optional<TTreeEntry> entry = ActiveTree().EntryAt(static_cast<std::uint32_t>(FSequenceNumber - 1));
    if (!entry)
        CheckError(CAIRN_INDEXCORRUPT);
    FCurrentKey = entry->Key;
    FCurRecordNumber = static_cast<std::int32_t>(entry->RecordNumber);
    TBufferRef slot;
    TDataFile& data = FDataTable->DataFile();
    // The read lock is held already, so the fetch never asks for a restart.
    while (!data.ReadRecordSlot(this, FCurRecordNumber, TBufferedFile::DirectionForward, slot)) {
    }
    slot->CopyToBuffer(FCurrentRecord);
}

void TDataCursor::FirstKey()
{
    ResetBounds();
    if (RecordCount() == 0)
        return ClearPosition();
    FSequenceNumber = 1;
    FBOF = FEOF = false;
    LoadSequence();
}

void TDataCursor::LastKey()
{
    ResetBounds();
    if (RecordCount() == 0)
        return ClearPosition();
    FSequenceNumber = FEndSequenceNumber;
    FBOF = FEOF = false;
    LoadSequence();
}

void TDataCursor::StepForward()
{
    if (RecordCount() == 0)
        return ClearPosition();
    if (FSequenceNumber >= FEndSequenceNumber) {
        FEOF = true;
        return;
    }
    ++FSequenceNumber;
    FBOF = FEOF = false;
    LoadSequence();
}

void TDataCursor::StepBack()
{
    if (RecordCount() == 0)
        return ClearPosition();
    if (FSequenceNumber <= FBeginSequenceNumber) {
        FBOF = true;
        return;
    }
    --FSequenceNumber;
    FBOF = FEOF = false;
    LoadSequence();
}

void TDataCursor::RepositionCurrentRecord()
{
    SynchLastUpdateStamps();
    ResetBounds();
    if (RecordCount() == 0)
        return ClearPosition();
    const bool wasEmpty = FBOF && FEOF;
    if (wasEmpty || FCurrentKey.empty()) {
        // Nothing stood here before: the gap before the new first record.
        FSequenceNumber = 1;
        FBOF = true;
        FEOF = false;
        return LoadSequence();
    }
    const bool beforeFirst = FBOF;
    const bool afterLast = FEOF;
    const std::vector<std::uint8_t> key = FCurrentKey;
    const std::int32_t position = static_cast<std::int32_t>(ActiveTree().KeyPosition(key.data()));
    FBOF = FEOF = false;
    if (position >= FEndSequenceNumber) {
        // The key was the last and is gone: stand after the end.
        FSequenceNumber = FEndSequenceNumber;
        LoadSequence();
        FEOF = true;
        FCurrentRecordGone = !beforeFirst && !afterLast;
        return;
    }
    FSequenceNumber = position + 1;
    LoadSequence();
    FCurrentRecordGone = !beforeFirst && !afterLast && FCurrentKey != key;
    FBOF = beforeFirst;
    FEOF = afterLast;
}

void TDataCursor::SetToBegin()
{
    TReadFrame frame(*this);
    FirstKey();
    if (RecordCount() > 0)
        StepBack();
}

void TDataCursor::SetToEnd()
{
    TReadFrame frame(*this);
    LastKey();
    if (RecordCount() > 0)
        StepForward();
}

std::uint16_t TDataCursor::Deliver(std::span<std::uint8_t> Record, std::uint16_t GapCode)
{
    const std::size_t size = std::min<std::size_t>(Record.size(), FCurrentRecord.size());
    if (FBOF || FEOF) {
        std::fill(Record.begin(), Record.end(), 0);
        return FBOF && FEOF ? CAIRN_NOCURRREC : GapCode;
    }
    std::copy_n(FCurrentRecord.begin(), size, Record.begin());
    FCurrentRecordGone = false;  // the caller holds the record now standing here
    return ReadOK;
}

std::uint16_t TDataCursor::GetNextRecord(std::span<std::uint8_t> Record)
{
    TReadFrame frame(*this);
    if (FBOF)
        FirstKey();
    else
        StepForward();
    if (FEOF) {
        std::fill(Record.begin(), Record.end(), 0);
        return CAIRN_EOF;
    }
    return Deliver(Record, CAIRN_EOF);
}

std::uint16_t TDataCursor::GetPriorRecord(std::span<std::uint8_t> Record)
{
    TReadFrame frame(*this);
    if (FEOF)
        LastKey();
    else
        StepBack();
    if (FBOF) {
        std::fill(Record.begin(), Record.end(), 0);
        return CAIRN_BOF;
    }
    return Deliver(Record, CAIRN_BOF);
}

std::uint16_t TDataCursor::GetCurrentRecord(std::span<std::uint8_t> Record, bool LockIt)
{
    TReadFrame frame(*this);
    if (LockIt && !FBOF && !FEOF)
        CheckUnchanged(Record);
    return Deliver(Record, FBOF ? CAIRN_BOF : CAIRN_EOF);
}

// Locks the current slot and compares the caller's record hash with the
// slot's. Locking may find the table changed and move the position by key;
// the slot compared and, on a mismatch, unlocked is always the one locked.
void TDataCursor::CheckUnchanged(std::span<const std::uint8_t> Record)
{
    const std::int32_t locked = FCurRecordNumber;
    const bool pessimistic = FDataDirectory.DataSession().FLockProtocol == 0 && !FExclusive && !FMarkedReadOnly;
    if (FEditLocked != 0 && FEditLocked != locked)
        CancelRecord();
    if (pessimistic && FEditLocked != locked) {
        LockRecord(locked);
        FEditLocked = locked;
    }
    const bool sameSlot = !FBOF && !FEOF && FCurRecordNumber == locked;
    const bool sameHash = Record.size() >= RecordFieldsOffset
        && std::equal(Record.begin() + RecordHashOffset, Record.begin() + RecordFieldsOffset,
                      FCurrentRecord.begin() + RecordHashOffset);
    if (sameSlot && (FExclusive || sameHash) && FCurrentRecord[RecordStatusOffset] != RecordFree) {
        FLastRecord = FCurrentRecord;
        FLastRecordNumber = locked;
        return;
    }
    if (pessimistic)
        CancelRecord();
    CheckError(CAIRN_KEYORRECDELETED);
}

std::int32_t TDataCursor::RecordCount() const
{
    if (FBeginSequenceNumber <= 0 || FEndSequenceNumber <= 0)
        return 0;
    return FEndSequenceNumber - FBeginSequenceNumber + 1;
}

std::int32_t TDataCursor::RecordNumber() const
{
    if (RecordCount() == 0 || FSequenceNumber <= 0)
        return 0;
    return FSequenceNumber - FBeginSequenceNumber + 1;
}

std::int32_t TDataCursor::TotalRecordCount() const
{
    return FDataTable->DataFile().RecordCount();
}

std::int32_t TDataCursor::PhysicalRecordNumber() const
{
    return RecordCount() == 0 ? 0 : FCurRecordNumber;
}

std::uint16_t TDataCursor::BookmarkSize() const
{
    return FDataTable->IndexFile().KeyFormat(FIndexPos).KeySize;
}

std::vector<std::uint8_t> TDataCursor::GetBookmark() const
{
    return FCurrentKey;
}

void TDataCursor::SetToBookmark(std::span<const std::uint8_t> Bookmark)
{
    TReadFrame frame(*this);
    if (Bookmark.size() != BookmarkSize())
        CheckError(CAIRN_INVALIDKEY);
    FCurrentKey.assign(Bookmark.begin(), Bookmark.end());
    FBOF = FEOF = false;
    RepositionCurrentRecord();
}

}  // namespace cairn
