// TDataCursor: BLOB values of records. Values are opened, read and replaced
// in memory (TBlobBuffer); inserting, changing or deleting the record writes
// or frees their block chains inside the record's own change, so a failure
// anywhere in it leaves the chains as they were (the change frame drops
// every buffer the change touched).
//
// A record's value is found again when another cursor or process replaced
// it since the record was read: the first block then carries another
// signature, and the record's slot, still holding the same identifier,
// names the value's new chain.
#include "db/engine/blob/BlobCompression.h"
#include "db/engine/blob/BlobFile.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/RecordLayout.h"

#include <algorithm>
#include <limits>

namespace cairn {

namespace {

// Rereads of a value whose record keeps being replaced under the reader.
constexpr int MaxBlobRereads = 16;

// The field's area is an indicator byte, then the first block at offset +1 and the signature at
// +5. For an open field the first number is a negative handle, so callers test its sign before
// using it as a block.
TBlobReference ReferenceOf(const TFieldDefinition& Field, std::span<const std::uint8_t> Record)
{
    const std::uint8_t* area = Record.data() + Field.Offset + 1;
    return {GetI32(area), GetI32(area + 4)};
}

// Leaves the indicator byte alone; StoreBlobs sets it separately.
void PutReference(const TFieldDefinition& Field, std::span<std::uint8_t> Record, const TBlobReference& Reference)
{
    std::uint8_t* area = Record.data() + Field.Offset + 1;
    PutI32(area, Reference.FirstBlock);
    PutI32(area + 4, Reference.Signature);
}

// BlobField refuses whatever fails this test and the loops over fields skip it, so a BLOB field
// that is an expression is never opened, stored or freed here.
bool StoredBlobField(const TFieldDefinition& Field)
{
    return Field.DataType == TypeBlob && !Field.ExpressionField;
}

}  // namespace

TBlobFile& TDataCursor::BlobFile() const
{
    TBlobFile* file = FIsOpen ? FDataTable->BlobFile() : nullptr;
    if (file == nullptr)
        CheckError(CAIRN_NOTABLOB);
    return *file;
}

const TFieldDefinition& TDataCursor::BlobField(std::uint16_t FieldNum) const
{
    const TFieldDefinition* field = FIsOpen ? FRecordFormat->FindField(FieldNum) : nullptr;
    if (field == nullptr || !StoredBlobField(*field))
        CheckError(CAIRN_NOTABLOB);
    return *field;
}

// The reference points into FBlobBuffers and must not be used once FreeBlob or FinishBlobs has
// removed the entry.
TBlobBuffer& TDataCursor::BlobBuffer(std::int32_t Handle)
{
    const auto found = FBlobBuffers.find(Handle);
    if (found == FBlobBuffers.end())
        CheckError(CAIRN_INVALIDBLOBHANDLE);
    return found->second;
}

// Record must still hold a real reference in the field, not a handle; callers rule that out first.
// Nothing is read here: Loaded stays false until LoadBlob fetches the value.
TBlobBuffer TDataCursor::BlobOfRecord(std::span<const std::uint8_t> Record, const TFieldDefinition& Field) const
{
    TBlobBuffer blob;
    blob.FieldNum = Field.FieldNum;
    blob.Reference = ReferenceOf(Field, Record);
    blob.Indicator = Record[Field.Offset];
    blob.RecordNumber = GetRecordNo(Record);
    blob.RecordID = GetRecordID(Record);
    return blob;
}

// Handles count down from -1, so a second field opened beside the first gets -2. The record itself
// carries the handle, which is why opening the same field again finds its buffer.
std::int32_t TDataCursor::OpenBlob(std::span<std::uint8_t> Record, std::uint16_t FieldNum, TBlobOpenMode Mode)
{
    const TFieldDefinition& field = BlobField(FieldNum);
    CheckRecordBuffer(Record);
    if (Mode == TBlobOpenMode::ReadWrite)
        CheckNotReadOnly();
    const std::int32_t held = ReferenceOf(field, Record).FirstBlock;
    if (held < 0) {
        TBlobBuffer& blob = BlobBuffer(held);
        if (blob.FieldNum != FieldNum)
            CheckError(CAIRN_INVALIDBLOBHANDLE);
        // Read comes before ReadWrite in the enumeration, so the larger mode is the wider one:
        // opening again for reading does not take write access away.
        blob.OpenMode = std::max(blob.OpenMode, Mode);
        return held;
    }
    // Numbering restarts only while no buffer is open; restarting earlier could hand out a handle
    // that is still in use.
    if (FBlobBuffers.empty())
        FLastBlobHandle = 0;
    if (FLastBlobHandle == std::numeric_limits<std::int32_t>::min())
        CheckError(CAIRN_OPENBLOBLIMIT);
    // Taken before the handle overwrites the first block in Record: from then on only the buffer
    // knows where the stored chain begins.
    TBlobBuffer blob = BlobOfRecord(Record, field);
    blob.Handle = --FLastBlobHandle;
    blob.OpenMode = Mode;
    FBlobBuffers.emplace(blob.Handle, std::move(blob));
    PutI32(Record.data() + field.Offset + 1, FLastBlobHandle);
    return FLastBlobHandle;
}

// The value is fetched at the first call and kept. After PutBlob the replacement is returned,
// stored or not.
const std::vector<std::uint8_t>& TDataCursor::GetBlob(std::int32_t Handle)
{
    TBlobBuffer& blob = BlobBuffer(Handle);
    LoadBlob(blob);
    return blob.Value;
}

void TDataCursor::PutBlob(std::int32_t Handle, std::span<const std::uint8_t> Value)
{
    TBlobBuffer& blob = BlobBuffer(Handle);
    if (blob.OpenMode != TBlobOpenMode::ReadWrite)
        CheckError(CAIRN_INVALIDBLOBHANDLE);
    blob.Value.assign(Value.begin(), Value.end());
    // Loaded is set as well, or a later LoadBlob would overwrite the new value with the stored
    // one. Dirty is what makes NewBlobValue store it when the record is changed.
    blob.Loaded = blob.Dirty = true;
}

// Closes the buffer without storing: a value given to PutBlob is lost, and the record names its
// chain again. A field that holds no handle is left as it is.
void TDataCursor::FreeBlob(std::span<std::uint8_t> Record, std::uint16_t FieldNum)
{
    const TFieldDefinition& field = BlobField(FieldNum);
    CheckRecordBuffer(Record);
    const std::int32_t held = ReferenceOf(field, Record).FirstBlock;
    if (held >= 0)
        return;
    const TBlobBuffer& blob = BlobBuffer(held);
    // Must come before the erase, since blob refers to the entry being removed.
    PutI32(Record.data() + field.Offset + 1, blob.Reference.FirstBlock);
    FBlobBuffers.erase(held);
}

// An open field yields its buffer's value, including one not stored yet. Otherwise a local buffer
// is loaded and dropped, so no handle is left behind in the record.
std::vector<std::uint8_t> TDataCursor::ReadBlob(std::span<const std::uint8_t> Record, std::uint16_t FieldNum)
{
    const TFieldDefinition& field = BlobField(FieldNum);
    CheckRecordBuffer(Record);
    const std::int32_t held = ReferenceOf(field, Record).FirstBlock;
    if (held < 0)
        return GetBlob(held);
    TBlobBuffer blob = BlobOfRecord(Record, field);
    LoadBlob(blob);
    return std::move(blob.Value);
}

void TDataCursor::LoadBlob(TBlobBuffer& Blob)
{
    if (Blob.Loaded)
        return;
    TBlobFile& file = BlobFile();
    const std::uint8_t compression = BlobField(Blob.FieldNum).Compression;
    // The whole chain is read under one read lock, so that no writer in
    // another process is seen half-way; taking it drops stale caches.
    const TReadLockScope scope(*this);
    if (ReadLockTable())
        RepositionCurrentRecord();
    // Stale makes RefindBlob fetch a new reference before the next read; any other status short of
    // Read tries the same reference again. With a limit of 16, reads 0 to 16 are made, 17 in all,
    // before the error.
    for (int reads = 0;; ++reads) {
        if (reads > MaxBlobRereads)
            CheckError(CAIRN_KEYORRECDELETED);
        const TBlobReadStatus status = ReadBlobValue(file, this, Blob.Reference, compression, Blob.Value);
        if (status == TBlobReadStatus::Read)
            break;
        if (status == TBlobReadStatus::Stale)
            RefindBlob(Blob);
    }
    // Set only after a complete read, so a buffer whose load raised is read afresh next time.
    Blob.Loaded = true;
}

void TDataCursor::RefindBlob(TBlobBuffer& Blob)
{
    TDataFile& data = FDataTable->DataFile();
    // A record not yet stored has number 0 and so no slot to look in; a number past the slots in
    // use is refused likewise.
    if (Blob.RecordNumber < 1 || Blob.RecordNumber > data.IOBlocksUsed())
        CheckError(CAIRN_KEYORRECDELETED);
    TBufferRef slot;
    while (!data.ReadRecordSlot(this, Blob.RecordNumber, TBufferedFile::DirectionNone, slot)) {
    }
    const std::span<const std::uint8_t> image = slot->Data();
    // Slots are reused: only the same identifier makes it the same record.
    if (image[RecordStatusOffset] == RecordFree || GetRecordID(image) != Blob.RecordID)
        CheckError(CAIRN_KEYORRECDELETED);
    const TFieldDefinition& field = BlobField(Blob.FieldNum);
    Blob.Reference = ReferenceOf(field, image);
    Blob.Indicator = image[field.Offset];
}

// Three answers: no value means the chain stays as it is, an empty vector means the field becomes
// null, and anything else is the uncompressed value to store. An insert never gets the first
// answer, which PrepareBlobs relies on, having no old record to copy from.
std::optional<std::vector<std::uint8_t>> TDataCursor::NewBlobValue(const TFieldDefinition& Field,
                                                                   std::span<const std::uint8_t> Source, bool Insert)
{
    const std::int32_t held = ReferenceOf(Field, Source).FirstBlock;
    if (held < 0) {
        TBlobBuffer& blob = BlobBuffer(held);
        if (blob.FieldNum != Field.FieldNum)
            CheckError(CAIRN_INVALIDBLOBHANDLE);
        // Opened during a change but never replaced: the stored chain is still right and need not
        // be read.
        if (!blob.Dirty && !Insert)
            return std::nullopt;
        // A new record copies the value it was opened on: chains are never shared.
        LoadBlob(blob);
        return blob.Value;
    }
    if (Source[Field.Offset] == 0 || held == 0)
        return std::vector<std::uint8_t>{};
    if (!Insert)
        return std::nullopt;
    TBlobBuffer blob = BlobOfRecord(Source, Field);
    LoadBlob(blob);
    return std::move(blob.Value);
}

// An empty Old marks an insert. The scratch record must be built already, because fields that need
// no storing are settled in it here; the others wait in FPendingBlobs for StoreBlobs.
void TDataCursor::PrepareBlobs(std::span<const std::uint8_t> Source, std::span<const std::uint8_t> Old)
{
    FPendingBlobs.clear();
    if (!FRecordFormat->HasBlobFields())
        return;
    TBlobFile& file = BlobFile();
    const bool insert = Old.empty();
    // Summed in 64 bits so that several large values cannot wrap the total; it is capped to 32
    // bits only for the call below.
    std::int64_t blocks = 0;
    for (const TFieldDefinition& field : FFieldDefinitions) {
        if (!StoredBlobField(field))
            continue;
        std::optional<std::vector<std::uint8_t>> value = NewBlobValue(field, Source, insert);
        // The scratch record may hold a buffer's handle here, copied from Source; the old field
        // bytes, indicator included, replace it.
        if (!value) {
            // Unchanged: the record keeps its chain.
            std::copy_n(Old.begin() + field.Offset, field.DataSize + 1u, FChange.FScratchRecord.begin() + field.Offset);
            continue;
        }
        TPendingBlob pending;
        pending.FieldNum = field.FieldNum;
        pending.Old = insert ? TBlobReference{} : ReferenceOf(field, Old);
        // Null before and after, so there is nothing to write or free. An empty value with an old
        // chain goes on instead, so that StoreBlobs frees that chain.
        if (value->empty() && pending.Old.FirstBlock <= 0) {
            std::fill_n(FChange.FScratchRecord.begin() + field.Offset, field.DataSize + 1u, 0);
            continue;
        }
        // An empty value is not compressed: StoreBlobs takes empty Stored bytes as the order to
        // free the chain.
        pending.Stored = field.Compression > 0 && !value->empty()
                             ? CompressBlobValue(FDataDirectory.DataEngine(), *value, field.Compression)
                             : std::move(*value);
        std::int32_t wanted = 0;
        while (!NewBlocksNeeded(file, this, pending.Old, pending.Stored.size(), wanted)) {
        }
        blocks += wanted;
        FPendingBlobs.push_back(std::move(pending));
    }
    // Every block of every value is made sure of before anything is written.
    const auto all = static_cast<std::int32_t>(std::min<std::int64_t>(blocks, std::numeric_limits<std::int32_t>::max()));
    while (!file.EnsureFreeBlocks(this, all)) {
    }
}

// Puts the final references into the scratch record, so it has to run before that record is copied
// to its slot. The result tells whether a chain was written or freed.
bool TDataCursor::StoreBlobs()
{
    if (FPendingBlobs.empty())
        return false;
    TBlobFile& file = BlobFile();
    TDataFile& data = FDataTable->DataFile();
    for (const TPendingBlob& pending : FPendingBlobs) {
        const TFieldDefinition& field = BlobField(pending.FieldNum);
        TBlobReference reference = pending.Old;
        // The table is write-locked: the file never asks to restart here.
        bool done = false;
        if (pending.Stored.empty()) {
            done = FreeBlobValue(file, this, reference);
            // The freed chain must not stay named in the record, so a zero reference is written in
            // its place.
            reference = {};
        } else {
            done = WriteBlobValue(file, this, reference, pending.Stored, data.GetNextBlobSignature(), 0);
        }
        if (!done)
            CheckError(CAIRN_MEMOCORRUPT);
        FChange.FScratchRecord[field.Offset] = pending.Stored.empty() ? 0 : 1;
        PutReference(field, FChange.FScratchRecord, reference);
    }
    FPendingBlobs.clear();
    return true;
}

// Image must be the record as stored. A first block of 0 means there is no chain, and a negative
// one would be a handle, so neither is passed on to be freed.
bool TDataCursor::FreeRecordBlobs(std::span<const std::uint8_t> Image)
{
    if (!FRecordFormat->HasBlobFields())
        return false;
    TBlobFile& file = BlobFile();
    bool freed = false;
    for (const TFieldDefinition& field : FFieldDefinitions) {
        if (!StoredBlobField(field))
            continue;
        const TBlobReference reference = ReferenceOf(field, Image);
        if (reference.FirstBlock <= 0)
            continue;
        if (!FreeBlobValue(file, this, reference))
            CheckError(CAIRN_MEMOCORRUPT);
        freed = true;
    }
    return freed;
}

// The handles in the caller's record die with the buffers, so its BLOB fields are copied anew from
// FCurrentRecord, which must hold the stored record by then. An empty Record only drops the
// buffers.
void TDataCursor::FinishBlobs(std::span<std::uint8_t> Record)
{
    FBlobBuffers.clear();
    FPendingBlobs.clear();
    if (Record.empty() || !FRecordFormat->HasBlobFields())
        return;
    for (const TFieldDefinition& field : FFieldDefinitions) {
        if (StoredBlobField(field))
            std::copy_n(FPosition.FCurrentRecord.begin() + field.Offset, field.DataSize + 1u, Record.begin() + field.Offset);
    }
}

}  // namespace cairn
