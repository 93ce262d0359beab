// TDataCursor: positioning on the active index's tree, reading, the read
// frame with change detection, counts and bookmarks.
//
// The position is the current key and its ordinal. Every move looks the key
// up by ordinal through the tree's subtree counts, so a change made by
// another cursor or process between two moves is met by finding the current
// key again (RepositionCurrentRecord), never by trusting a stale slot number:
// freed slots are reused at once and may hold another record.
//
// In a shared table a move served from the cursor's leaf copy and the record
// cache takes no lock. The read lock, whose taking finds out whether another
// process changed the table, is taken to walk the tree, to read a record the
// cache lacks, at either end of the records the cursor knows of and when it
// starts again from one (SetToBegin, SetToEnd).
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/session/DataSession.h"

#include <algorithm>

namespace cairn {

// Wraps every reading and positioning operation: the table read lock at once
// in strict mode, else the cursor-level check only (the lock is taken when
// the operation reaches the tree or misses the record cache), a position
// refresh on a detected change, and the release of a read lock taken
// meanwhile, which its scope owns.
class TDataCursor::TReadFrame {
public:
    explicit TReadFrame(TDataCursor& Cursor) : FCursor(Cursor), FScope(Cursor)
    {
        bool changed = false;
        if (FCursor.Shared() && FCursor.FDataTable->StrictChangeDetection())
            changed = FCursor.ReadLockTable();
        // Another cursor of this process may have changed the tree under the
        // copied leaf: its in-memory stamps tell, at no cost.
        if (FCursor.PerformChangeDetection() || changed)
            FCursor.RepositionCurrentRecord();
    }
    TReadFrame(const TReadFrame&) = delete;
    TReadFrame& operator=(const TReadFrame&) = delete;

private:
    TDataCursor& FCursor;
    TReadLockScope FScope;
};

void TDataCursor::SetActiveIndex(std::uint8_t Pos)
{
    if (Pos != FIndexPos)
        FPosition.FLeaf.Clear();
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
    FPosition.FBeginSequenceNumber = 1;
    FPosition.FEndSequenceNumber = FDataTable->DataFile().RecordCount();
}

void TDataCursor::ClearPosition()
{
    FPosition.Clear();
}

void TDataCursor::TreeAccess()
{
    // Index pages are read without asking the cursor: a shared cursor walks
    // the tree only under the read lock, so a writer in another process is
    // never seen half-way.
    if (ReadLockTable())
        throw TRestart{};
}

void TDataCursor::KnownEndReached()
{
    // Beyond the records this cursor knows of, another process may have
    // added some: the read lock finds out, and a reader polling at the end
    // sees them.
    TreeAccess();
}

// Runs a reading operation; when another process turns out to have changed
// the table, the position is found again by its key (now under the read
// lock, which finds no further change) and the operation runs once more.
template <class TOperation>
auto TDataCursor::Restartable(TOperation&& Operation)
{
    const std::vector<std::uint8_t> key = FPosition.FCurrentKey;
    const std::int32_t sequence = FPosition.FSequenceNumber;
    const bool bof = FPosition.FBOF;
    const bool eof = FPosition.FEOF;
    try {
        return Operation();
    } catch (const TRestart&) {
        FPosition.FCurrentKey = key;
        FPosition.FSequenceNumber = sequence;
        FPosition.FBOF = bof;
        FPosition.FEOF = eof;
        RepositionCurrentRecord();
        return Operation();
    }
}

void TDataCursor::LoadSequence(std::uint8_t Direction)
{
    FPosition.FCurrentRecordGone = false;
    const auto position = static_cast<std::uint32_t>(FPosition.FSequenceNumber - 1);
    if (!FPosition.FLeaf.Holds(position)) {
        TreeAccess();
        if (!ActiveTree().LeafAt(position, FPosition.FLeaf))
            CheckError(CAIRN_INDEXCORRUPT);
    }
    FPosition.FCurrentKey.assign(FPosition.FLeaf.Key(position), FPosition.FLeaf.Key(position) + FPosition.FLeaf.KeySize);
    FPosition.FCurRecordNumber = static_cast<std::int32_t>(FPosition.FLeaf.RecordNumber(position));
    FPosition.FLoadPosition = position;
    TBufferRef slot;
    bool read = false;
    {
        struct TLoading {
            bool& Flag;
            ~TLoading() { Flag = false; }
        } loading{FPosition.FLoading = true};
        // A cache miss takes the read lock; false: the table changed meanwhile.
        read = FDataTable->DataFile().ReadRecordSlot(this, FPosition.FCurRecordNumber, Direction, slot);
    }
    if (!read)
        throw TRestart{};
    slot->CopyToBuffer(FPosition.FCurrentRecord);
}

std::int32_t TDataCursor::RecordReadAhead(std::uint8_t Direction)
{
    // Reads for other purposes (slot-order visits, an export down the tree)
    // get the file's own read-ahead.
    if (!FPosition.FLoading)
        return 0;
    if (FPosition.FLeaf.Count() == 0)
        CheckError(CAIRN_INDEXCORRUPT);
    if (!FPosition.FLeaf.Holds(FPosition.FLoadPosition) || Direction == TBufferedFile::DirectionNone)
        return 1;
    const std::int32_t limit = FDataTable->DataFile().ReadAheadBuffers();
    const bool forward = Direction == TBufferedFile::DirectionForward;
    std::int32_t count = 1;
    for (std::uint32_t at = FPosition.FLoadPosition; count < limit; ++count) {
        const std::uint32_t next = forward ? at + 1 : at - 1;
        const std::uint32_t expected = forward ? FPosition.FLeaf.RecordNumber(at) + 1 : FPosition.FLeaf.RecordNumber(at) - 1;
        if (!FPosition.FLeaf.Holds(next) || FPosition.FLeaf.RecordNumber(next) != expected)
            break;
        at = next;
    }
    ++FTotalReadAheads;
    FTotalSizeReadAheads += count;
    return count;
}

void TDataCursor::FirstKey()
{
    ResetBounds();
    if (RecordCount() == 0) {
        KnownEndReached();
        return ClearPosition();
    }
    FPosition.FSequenceNumber = 1;
    FPosition.FBOF = FPosition.FEOF = false;
    LoadSequence(TBufferedFile::DirectionForward);
}

void TDataCursor::LastKey()
{
    ResetBounds();
    if (RecordCount() == 0) {
        KnownEndReached();
        return ClearPosition();
    }
    FPosition.FSequenceNumber = FPosition.FEndSequenceNumber;
    FPosition.FBOF = FPosition.FEOF = false;
    LoadSequence(TBufferedFile::DirectionBackward);
}

void TDataCursor::StepForward()
{
    if (RecordCount() == 0) {
        KnownEndReached();
        return ClearPosition();
    }
    if (FPosition.FSequenceNumber >= FPosition.FEndSequenceNumber) {
        KnownEndReached();
        FPosition.FEOF = true;
        return;
    }
    ++FPosition.FSequenceNumber;
    FPosition.FBOF = FPosition.FEOF = false;
    LoadSequence(TBufferedFile::DirectionForward);
}

void TDataCursor::StepBack()
{
    if (RecordCount() == 0) {
        KnownEndReached();
        return ClearPosition();
    }
    if (FPosition.FSequenceNumber <= FPosition.FBeginSequenceNumber) {
        KnownEndReached();
        FPosition.FBOF = true;
        return;
    }
    --FPosition.FSequenceNumber;
    FPosition.FBOF = FPosition.FEOF = false;
    LoadSequence(TBufferedFile::DirectionBackward);
}

void TDataCursor::RepositionCurrentRecord()
{
    // The leaf copy may be stale; a change found while locking is what
    // brought us here anyway.
    FPosition.FLeaf.Clear();
    // Outside a read frame (a lock operation found the change) the read
    // lock taken here is given back when this ends.
    const TReadLockScope scope(*this);
    ReadLockTable();
    SynchLastUpdateStamps();
    ResetBounds();
    if (RecordCount() == 0)
        return ClearPosition();
    const bool wasEmpty = FPosition.FBOF && FPosition.FEOF;
    if (wasEmpty || FPosition.FCurrentKey.empty()) {
        // Nothing stood here before: the gap before the new first record.
        FPosition.FSequenceNumber = 1;
        FPosition.FBOF = true;
        FPosition.FEOF = false;
        return LoadSequence(TBufferedFile::DirectionNone);
    }
    const bool beforeFirst = FPosition.FBOF;
    const bool afterLast = FPosition.FEOF;
    const std::vector<std::uint8_t> key = FPosition.FCurrentKey;
    const std::int32_t position = static_cast<std::int32_t>(ActiveTree().KeyPosition(key.data()));
    FPosition.FBOF = FPosition.FEOF = false;
    if (position >= FPosition.FEndSequenceNumber) {
        // The key was the last and is gone: stand after the end.
        FPosition.FSequenceNumber = FPosition.FEndSequenceNumber;
        LoadSequence(TBufferedFile::DirectionNone);
        FPosition.FEOF = true;
        FPosition.FCurrentRecordGone = !beforeFirst && !afterLast;
        return;
    }
    FPosition.FSequenceNumber = position + 1;
    LoadSequence(TBufferedFile::DirectionNone);
    FPosition.FCurrentRecordGone = !beforeFirst && !afterLast && FPosition.FCurrentKey != key;
    FPosition.FBOF = beforeFirst;
    FPosition.FEOF = afterLast;
}

void TDataCursor::SetToBegin()
{
    TReadFrame frame(*this);
    Restartable([this] {
        // Where a reader starts again is where it must see what others added.
        KnownEndReached();
        FirstKey();
        if (RecordCount() > 0)
            StepBack();
    });
}

void TDataCursor::SetToEnd()
{
    TReadFrame frame(*this);
    Restartable([this] {
        KnownEndReached();
        LastKey();
        if (RecordCount() > 0)
            StepForward();
    });
}

std::uint16_t TDataCursor::Deliver(std::span<std::uint8_t> Record, std::uint16_t GapCode)
{
    const std::size_t size = std::min<std::size_t>(Record.size(), FPosition.FCurrentRecord.size());
    if (FPosition.FBOF || FPosition.FEOF) {
        std::fill(Record.begin(), Record.end(), 0);
        return FPosition.FBOF && FPosition.FEOF ? CAIRN_NOCURRREC : GapCode;
    }
    std::copy_n(FPosition.FCurrentRecord.begin(), size, Record.begin());
    FPosition.FCurrentRecordGone = false;  // the caller holds the record now standing here
    return ReadOK;
}

std::uint16_t TDataCursor::GetNextRecord(std::span<std::uint8_t> Record)
{
    TReadFrame frame(*this);
    return Restartable([&]() -> std::uint16_t {
        if (FPosition.FBOF)
            FirstKey();
        else
            StepForward();
        if (FPosition.FEOF) {
            std::fill(Record.begin(), Record.end(), 0);
            return CAIRN_EOF;
        }
        return Deliver(Record, CAIRN_EOF);
    });
}

std::uint16_t TDataCursor::GetPriorRecord(std::span<std::uint8_t> Record)
{
    TReadFrame frame(*this);
    return Restartable([&]() -> std::uint16_t {
        if (FPosition.FEOF)
            LastKey();
        else
            StepBack();
        if (FPosition.FBOF) {
            std::fill(Record.begin(), Record.end(), 0);
            return CAIRN_BOF;
        }
        return Deliver(Record, CAIRN_BOF);
    });
}

std::uint16_t TDataCursor::GetCurrentRecord(std::span<std::uint8_t> Record, bool LockIt)
{
    TReadFrame frame(*this);
    if (LockIt && !FPosition.FBOF && !FPosition.FEOF)
        CheckUnchanged(Record);
    return Deliver(Record, FPosition.FBOF ? CAIRN_BOF : CAIRN_EOF);
}

// Locks the current slot and compares the caller's record hash with the
// slot's. Locking may find the table changed and move the position by key;
// the slot compared and, on a mismatch, unlocked is always the one locked.
void TDataCursor::CheckUnchanged(std::span<const std::uint8_t> Record)
{
    const std::int32_t locked = FPosition.FCurRecordNumber;
    const bool pessimistic = FDataDirectory.DataSession().FLockProtocol == 0 && !FExclusive && !FMarkedReadOnly;
    if (FChange.FEditLock.Owns() && FChange.FEditLock.Number() != locked)
        CancelRecord();
    if (pessimistic && FChange.FEditLock.Number() != locked)
        FChange.FEditLock = TakeRecordLock(locked);
    const bool sameSlot = !FPosition.FBOF && !FPosition.FEOF && FPosition.FCurRecordNumber == locked;
    const bool sameHash = Record.size() >= RecordFieldsOffset && std::equal(Record.begin() + RecordHashOffset, Record.begin() + RecordFieldsOffset,
                                                                            FPosition.FCurrentRecord.begin() + RecordHashOffset);
    if (sameSlot && (FExclusive || sameHash) && FPosition.FCurrentRecord[RecordStatusOffset] != RecordFree) {
        FChange.FLastRecord = FPosition.FCurrentRecord;
        FChange.FLastRecordNumber = locked;
        return;
    }
    if (pessimistic)
        CancelRecord();
    CheckError(CAIRN_KEYORRECDELETED);
}

std::int32_t TDataCursor::RecordCount() const
{
    return FPosition.RecordCount();
}

std::int32_t TDataCursor::RecordNumber() const
{
    return FPosition.RecordNumber();
}

std::int32_t TDataCursor::TotalRecordCount() const
{
    return FDataTable->DataFile().RecordCount();
}

std::int32_t TDataCursor::PhysicalRecordNumber() const
{
    return RecordCount() == 0 ? 0 : FPosition.FCurRecordNumber;
}

std::uint16_t TDataCursor::BookmarkSize() const
{
    return FDataTable->IndexFile().KeyFormat(FIndexPos).KeySize;
}

std::vector<std::uint8_t> TDataCursor::GetBookmark() const
{
    return FPosition.FCurrentKey;
}

void TDataCursor::SetToBookmark(std::span<const std::uint8_t> Bookmark)
{
    TReadFrame frame(*this);
    if (Bookmark.size() != BookmarkSize())
        CheckError(CAIRN_INVALIDKEY);
    FPosition.FCurrentKey.assign(Bookmark.begin(), Bookmark.end());
    FPosition.FBOF = FPosition.FEOF = false;
    RepositionCurrentRecord();
}

}  // namespace cairn
