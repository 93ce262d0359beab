// Field lookups, counters, record slots and byte-range locks of the data file.

#include <algorithm>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataFile.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/RecordLayout.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;

// Positions count from 1, so position 1 is FFields[0]; -1 and -2 reach the two hidden fields,
// which are not kept in FFields. Position 0 and anything past the last field give nullptr. The
// pointer refers into the file's own storage and is good only while that element stays in place.
const TFieldDefinition* TDataFile::GetFieldDefinitionByPos(std::int32_t position) const
{
    if (position == -1) return &FRecordIDField;
    if (position == -2) return &FRecordHashField;
    if (position < 1 || position > static_cast<std::int32_t>(FFields.size())) return nullptr;
    return &FFields[static_cast<std::size_t>(position - 1)];
}

// Searches by stored number rather than by position. Not const, because a hit also updates the
// definition it returns.
const TFieldDefinition* TDataFile::GetFieldDefinitionByNumber(std::uint16_t fieldNum)
{
    if (fieldNum == RecordIDFieldNum) return &FRecordIDField;
    if (fieldNum == RecordHashFieldNum) return &FRecordHashField;
    for (std::size_t i = 0; i < FFields.size(); ++i) {
        if (FFields[i].FieldNum == fieldNum) {
            // Remembers the 1-based position of the hit, in the same counting that
            // GetFieldDefinitionByPos takes.
            FFields[i].FieldPos = static_cast<std::uint16_t>(i + 1);
            return &FFields[i];
        }
    }
    return nullptr;
}

// Ignores letter case. The hidden names are tried first, so a stored field with one of those names
// could not be reached this way.
const TFieldDefinition* TDataFile::GetFieldDefinitionByName(std::string_view name) const
{
    if (SameTextNoCase(name, FRecordIDField.FieldName)) return &FRecordIDField;
    if (SameTextNoCase(name, FRecordHashField.FieldName)) return &FRecordHashField;
    const auto found = std::find_if(FFields.begin(), FFields.end(),
                                    [&](const TFieldDefinition& f) { return SameTextNoCase(f.FieldName, name); });
    return found == FFields.end() ? nullptr : &*found;
}

// 0 stands for an unknown name, so callers must test for it before using the number.
std::uint16_t TDataFile::GetFieldNumber(std::string_view name) const
{
    const TFieldDefinition* field = GetFieldDefinitionByName(name);
    return field == nullptr ? 0 : field->FieldNum;
}

// DataType, Length, DataSize and Offset are not copied, so the place and size of the value in the
// record stay as they were. The hidden fields cannot be updated, since -1 and -2 are refused with
// false.
bool TDataFile::UpdateFieldDefinitionByPos(std::int32_t position, const TFieldDefinition& field)
{
    if (position < 1 || position > static_cast<std::int32_t>(FFields.size())) return false;
    TFieldDefinition& target = FFields[static_cast<std::size_t>(position - 1)];
    target.FieldNum = field.FieldNum;
    target.FieldName = field.FieldName;
    target.SubType = field.SubType;
    target.Description = field.Description;
    target.Required = field.Required;
    target.Minimum = field.Minimum;
    target.Maximum = field.Maximum;
    target.Default = field.Default;
    FFieldsAreDirty = true;
    return true;
}

// The counter must be a member of FHeader, because it is the header that gets marked for writing.
// An unchanged value leaves the dirty flag as it was.
void TDataFile::SetCounter(std::int32_t& counter, std::int32_t value)
{
    if (counter == value) return;
    counter = value;
    FHeader.IsDirty = true;
}

std::int32_t TDataFile::GetNextRecordID()
{
    SetLastRecordID(NextIdentifier(FHeader.LastRecordID));
    return FHeader.LastRecordID;
}

std::int32_t TDataFile::GetNextBlobSignature()
{
    SetLastBlobSignature(NextIdentifier(FHeader.LastBlobSignature));
    return FHeader.LastBlobSignature;
}

// Only looks, reserves nothing: two calls without an allocation between them give the same number.
// With NextFreeRecord 7 and NextEndingRecord 21 the result is 7; with NextFreeRecord 0 it is 21.
std::int32_t TDataFile::GetNextFreeRecordNumber() const
{
    return FHeader.NextFreeRecord != 0 ? FHeader.NextFreeRecord : FHeader.NextEndingRecord;
}

// Takes the head of the free chain, or a new slot at the end when the chain is empty. For a chain
// 7, 3, end, slot 7 is handed out and 3 becomes the head. The header changes only after the slot
// has been fetched and checked, so a false return leaves the chain head alone.
bool TDataFile::AllocateRecordSlot(TBufferCursor* cursor, TBufferRef& slot)
{
    const std::int32_t number = GetNextFreeRecordNumber();
    const bool reused = FHeader.NextFreeRecord != 0;
    // A chain head beyond the file would append a slot before failing.
    if (reused && (number < 1 || number > IOBlocksUsed())) BuffersCorrupt();
    if (!GetBuffer(cursor, 0, DirectionNone, false, number, slot)) return false;
    TRecord& record = slot.As<TRecord>();
    const std::int32_t next = record.NextFreeNumber();
    // A chain that leads to a live record (a crash between writing the slots
    // and the header leaves one) must not hand it out to be overwritten, and
    // a damaged chain must not send later inserts outside the file.
    if ((reused && record.Status() != RecordFree) || next < 0 || next > IOBlocksUsed() || next == number) {
        // Let go before the error is raised; the lines below count on BuffersCorrupt not coming
        // back.
        slot.Release();
        BuffersCorrupt();
    }
    SetNextFreeRecordNumber(next);
    record.SetOriginalNumber(number);
    return true;
}

// Pushes the slot on the front of the chain, so the slot freed last is reused first. With cached
// updates only the status changes, and neither the chain nor the header is touched.
void TDataFile::FreeRecordSlot(TRecord& slot, bool cachedUpdates)
{
    slot.SetStatus(RecordFree);
    if (cachedUpdates) return;
    // The link must take the old head before the head is replaced. With head 3, freeing slot 7
    // gives 7 -> 3; in the other order slot 7 would point to itself.
    slot.SetNextFreeNumber(FHeader.NextFreeRecord);
    SetNextFreeRecordNumber(slot.Number());
}

// A number outside 1..IOBlocksUsed() raises the corruption error, while a failed fetch returns
// false. A free slot is a successful read, so callers must check the status themselves.
bool TDataFile::ReadRecordSlot(TBufferCursor* cursor, std::int32_t number, std::uint8_t direction, TBufferRef& slot)
{
    if (number < 1 || number > IOBlocksUsed()) BuffersCorrupt();
    if (!GetBuffer(cursor, 0, direction, direction != DirectionNone, number, slot)) return false;
    TRecord& record = slot.As<TRecord>();
    if (record.Status() != RecordFree) record.SetOriginalNumber(number);
    return true;
}

// Each record has one lock byte, counted down from FRecordLockByte: record 5 uses FRecordLockByte
// - 5. UnlockRecord must compute the same byte.
bool TDataFile::LockRecord(std::int32_t number)
{
    return LockRegion(true, 1, static_cast<std::uint64_t>(DataEngine().FRecordLockByte - number));
}

bool TDataFile::UnlockRecord(std::int32_t number)
{
    return LockRegion(false, 1, static_cast<std::uint64_t>(DataEngine().FRecordLockByte - number));
}

// Covers the bytes of records 1 to FRecordLockRange in one region. With a range of 100 it starts
// at FRecordLockByte - 100, the byte of record 100, and ends at the byte of record 1, so it
// collides with single record locks.
bool TDataFile::LockTable()
{
    const TDataEngine& engine = DataEngine();
    return LockRegion(true, static_cast<std::uint64_t>(engine.FRecordLockRange),
                      static_cast<std::uint64_t>(engine.FRecordLockByte - engine.FRecordLockRange));
}

bool TDataFile::UnlockTable()
{
    const TDataEngine& engine = DataEngine();
    return LockRegion(false, static_cast<std::uint64_t>(engine.FRecordLockRange),
                      static_cast<std::uint64_t>(engine.FRecordLockByte - engine.FRecordLockRange));
}

// Semaphores count down from a base of their own, one byte per number.
bool TDataFile::LockSemaphore(std::int32_t number)
{
    return LockRegion(true, 1, static_cast<std::uint64_t>(DataEngine().FSemaphoreLockByte - number));
}

bool TDataFile::UnlockSemaphore(std::int32_t number)
{
    return LockRegion(false, 1, static_cast<std::uint64_t>(DataEngine().FSemaphoreLockByte - number));
}

// Every buffer made here is a TRecord, which is what the As<TRecord>() calls above rely on.
std::unique_ptr<TBuffer> TDataFile::NewBuffer()
{
    return std::make_unique<TRecord>(*this, FHeader.RecordLength);
}

void TDataFile::BuffersCorrupt()
{
    RaiseTableError(CAIRN_FILECORRUPT);
}

// The limits differ at the boundary: a file already holding FMaximumNumRecords slots is refused,
// but one of exactly FMaximumFileSize bytes still passes.
void TDataFile::CheckNewBlock()
{
    const TDataEngine& engine = DataEngine();
    if (IOBlocksUsed() >= engine.FMaximumNumRecords || FileSize() > engine.FMaximumFileSize)
        RaiseTableError(CAIRN_TABLEFULL);
}

void TDataFile::IncIOBlocksUsed()
{
    ++FHeader.NextEndingRecord;
    FHeader.IsDirty = true;
}

std::int32_t TDataFile::GetMaxBuffers()
{
    const TDataEngine& engine = DataEngine();
    return ComputeMaxBuffers(engine.FMaxDataBufferSize, static_cast<std::int32_t>(engine.FMaxDataBufferCount));
}

// A quarter of the buffers, but at least one: 64 gives 16, and 3 gives 1 instead of 0.
std::int32_t TDataFile::GetDefaultReadAheadBuffers()
{
    return std::max(1, GetMaxBuffers() / 4);
}

std::int32_t TDataFile::GetReadAheadCount(TBufferCursor* cursor, std::uint8_t direction)
{
    // A cursor in an index knows which slots come next; a reader in slot
    // order (no cursor) wants every one.
    const std::int32_t wish = cursor != nullptr ? cursor->RecordReadAhead(direction) : 0;
    // With 16 read-ahead buffers, a wish of 5 gives 5, 40 is cut to 16, and 0 or less means no
    // preference and gives 16.
    return wish > 0 ? std::min(wish, ReadAheadBuffers()) : ReadAheadBuffers();
}

}  // namespace cairn
