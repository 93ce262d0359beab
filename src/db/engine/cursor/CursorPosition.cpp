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
        FLeaf.Clear();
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
    FLeaf.Clear();
    FBOF = FEOF = true;
    FCurrentRecordGone = false;
    FSequenceNumber = 0;
    FBeginSequenceNumber = FEndSequenceNumber = 0;
    FCurRecordNumber = 0;
    FCurrentKey.clear();
    std::fill(FCurrentRecord.begin(), FCurrentRecord.end(), 0);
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
    const std::vector<std::uint8_t> key = FCurrentKey;
    const std::int32_t sequence = FSequenceNumber;
    const bool bof = FBOF;
    const bool eof = FEOF;
    try {
        return Operation();
    } catch (const TRestart&) {
        FCurrentKey = key;
        FSequenceNumber = sequence;
        FBOF = bof;
        FEOF = eof;
        RepositionCurrentRecord();
        return Operation();
    }
}

void TDataCursor::LoadSequence(std::uint8_t Direction)
{
    FCurrentRecordGone = false;
    const auto position = static_cast<std::uint32_t>(FSequenceNumber - 1);
    if (!FLeaf.Holds(position)) {
        TreeAccess();
        if (!ActiveTree().LeafAt(position, FLeaf))
            CheckError(CAIRN_INDEXCORRUPT);
    }
    FCurrentKey.assign(FLeaf.Key(position), FLeaf.Key(position) + FLeaf.KeySize);
    FCurRecordNumber = static_cast<std::int32_t>(FLeaf.RecordNumber(position));
    FLoadPosition = position;
    TBufferRef slot;
    bool read = false;
    {
        struct TLoading {
            bool& Flag;
            ~TLoading() { Flag = false; }
        } loading{FLoading = true};
        // A cache miss takes the read lock; false: the table changed meanwhile.
        read = FDataTable->DataFile().ReadRecordSlot(this, FCurRecordNumber, Direction, slot);
    }
    if (!read)
        throw TRestart{};
    slot->CopyToBuffer(FCurrentRecord);
}

std::int32_t TDataCursor::RecordReadAhead(std::uint8_t Direction)
{
    // Reads for other purposes (slot-order visits, an export down the tree)
    // get the file's own read-ahead.
    if (!FLoading)
        return 0;
    if (FLeaf.Count() == 0)
        CheckError(CAIRN_INDEXCORRUPT);
    if (!FLeaf.Holds(FLoadPosition) || Direction == TBufferedFile::DirectionNone)
        return 1;
    const std::int32_t limit = FDataTable->DataFile().ReadAheadBuffers();
    const bool forward = Direction == TBufferedFile::DirectionForward;
    std::int32_t count = 1;
    for (std::uint32_t at = FLoadPosition; count < limit; ++count) {
        const std::uint32_t next = forward ? at + 1 : at - 1;
        const std::uint32_t expected = forward ? FLeaf.RecordNumber(at) + 1 : FLeaf.RecordNumber(at) - 1;
        if (!FLeaf.Holds(next) || FLeaf.RecordNumber(next) != expected)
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
    FSequenceNumber = 1;
    FBOF = FEOF = false;
    LoadSequence(TBufferedFile::DirectionForward);
}

void TDataCursor::LastKey()
{
    ResetBounds();
    if (RecordCount() == 0) {
        KnownEndReached();
        return ClearPosition();
    }
    FSequenceNumber = FEndSequenceNumber;
    FBOF = FEOF = false;
    LoadSequence(TBufferedFile::DirectionBackward);
}

void TDataCursor::StepForward()
{
    if (RecordCount() == 0) {
        KnownEndReached();
        return ClearPosition();
    }
    if (FSequenceNumber >= FEndSequenceNumber) {
        KnownEndReached();
        FEOF = true;
        return;
    }
    ++FSequenceNumber;
    FBOF = FEOF = false;
    LoadSequence(TBufferedFile::DirectionForward);
}

void TDataCursor::StepBack()
{
    if (RecordCount() == 0) {
        KnownEndReached();
        return ClearPosition();
    }
    if (FSequenceNumber <= FBeginSequenceNumber) {
        KnownEndReached();
        FBOF = true;
        return;
    }
    --FSequenceNumber;
    FBOF = FEOF = false;
    LoadSequence(TBufferedFile::DirectionBackward);
}

void TDataCursor::RepositionCurrentRecord()
{
    // The leaf copy may be stale; a change found while locking is what
    // brought us here anyway.
    FLeaf.Clear();
    // Outside a read frame (a lock operation found the change) the read
    // lock taken here is given back when this ends.
    const TReadLockScope scope(*this);
    ReadLockTable();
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
        return LoadSequence(TBufferedFile::DirectionNone);
    }
    const bool beforeFirst = FBOF;
    const bool afterLast = FEOF;
    const std::vector<std::uint8_t> key = FCurrentKey;
    const std::int32_t position = static_cast<std::int32_t>(ActiveTree().KeyPosition(key.data()));
    FBOF = FEOF = false;
    if (position >= FEndSequenceNumber) {
        // The key was the last and is gone: stand after the end.
        FSequenceNumber = FEndSequenceNumber;
        LoadSequence(TBufferedFile::DirectionNone);
        FEOF = true;
        FCurrentRecordGone = !beforeFirst && !afterLast;
        return;
    }
    FSequenceNumber = position + 1;
    LoadSequence(TBufferedFile::DirectionNone);
    FCurrentRecordGone = !beforeFirst && !afterLast && FCurrentKey != key;
    FBOF = beforeFirst;
    FEOF = afterLast;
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
    return Restartable([&]() -> std::uint16_t {
        if (FBOF)
            FirstKey();
        else
            StepForward();
        if (FEOF) {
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
        if (FEOF)
            LastKey();
        else
            StepBack();
        if (FBOF) {
            std::fill(Record.begin(), Record.end(), 0);
            return CAIRN_BOF;
        }
        return Deliver(Record, CAIRN_BOF);
    });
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
    if (FEditLock.Owns() && FEditLock.Number() != locked)
        CancelRecord();
    if (pessimistic && FEditLock.Number() != locked)
        FEditLock = TakeRecordLock(locked);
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
