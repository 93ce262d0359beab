// TDataCursor: creating, naming, opening and closing, the field-definition
// copies, locks and flushing.
#include "db/engine/cursor/DataCursor.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/RecordLayout.h"
#include "db/engine/session/DataSession.h"

#include <algorithm>

namespace cairn {

namespace {

// Counted in bytes; longer origin texts are cut to this length in CopyFieldDefinitions, not
// rejected.
constexpr std::size_t OriginCapacity = 100;

// Only the letters A to Z of Name are folded to lower case, independent of the locale, so
// "Orders.DAT" and "orders.dat" both match.
bool EndsWithDataExtension(const std::string& Name)
{
    constexpr std::string_view extension = ".dat";
    // Without this test a shorter name would make the iterator below point before its first
    // character.
    if (Name.size() < extension.size())
        return false;
    return std::equal(extension.begin(), extension.end(), Name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : b); });
}

}  // namespace

TDataCursor::TDataCursor(TDataDirectory& Owner, bool) : FDataDirectory(Owner)
{
    FDataDirectory.AddDataCursor(*this);
}

TDataCursor::~TDataCursor()
{
    try {
        CloseCursor(true);
    } catch (...) {
        // A destructor cannot report; the table object releases its locks on close.
    }
    // Reached even when closing threw, so the folder object does not keep a registration for a
    // destroyed cursor.
    FDataDirectory.RemoveDataCursor(*this);
}

// Drops the folder part first, then the extension, then cuts the length: "data/Orders.DAT" becomes
// "Orders.DAT" and then "Orders". A name without separator or extension passes through unchanged,
// apart from the cut.
std::string TDataCursor::NormalTableName(const std::string& Value)
{
    // Both separators: names typed on other systems keep working.
    const std::size_t slash = Value.find_last_of("/\\");
    std::string name = slash == std::string::npos ? Value : Value.substr(slash + 1);
    if (EndsWithDataExtension(name))
        name.resize(name.size() - 4);
    // Cut after the extension is gone, so those four characters do not count towards the limit.
    if (name.size() > MaxTableNameLength)
        name.resize(MaxTableNameLength);
    return name;
}

void TDataCursor::SetTableName(const std::string& Value)
{
    CheckNotOpen();
    FTableName = NormalTableName(Value);
}

void TDataCursor::SetExclusive(bool Value)
{
    CheckNotOpen();
    FExclusive = Value;
}

void TDataCursor::SetReadOnly(bool Value)
{
    CheckNotOpen();
    FReadOnly = Value;
}

void TDataCursor::CheckNotOpen() const
{
    if (FIsOpen)
        CheckError(CAIRN_TABLEOPEN);
}

void TDataCursor::CheckNotReadOnly() const
{
    if (FReadOnly)
        CheckError(CAIRN_OSEACCES);
}

void TDataCursor::CheckError(std::uint16_t ErrorCode, const std::string& ErrorMsg) const
{
    // Zero means no error, so a caller may pass a result code on without testing it first.
    if (ErrorCode == 0)
        return;
    TErrorNames names;
    names.TableName = ProperTableName();
    names.DatabaseName = FDataDirectory.DatabaseName();
    names.Message = ErrorMsg;
    FDataDirectory.DataEngine().RaiseError(ErrorCode, names);
}

void TDataCursor::OpenCursor(bool, bool InitializeOnly)
{
    if (FIsOpen)
        return;
    FFieldDefinitions.clear();
    FIndexPos = IndexPosNone;
    if (InitializeOnly)
        return;
    TTableOpenOptions options;
    options.Exclusive = FExclusive;
    options.ErrorTableName = FErrorTableName;
    options.DoHeaderChecks = !FRepairing;
    options.RebuildMissingIndex = !FRepairing;
    FDataTable = &OpenDataTable(FDataDirectory, FTableName, options);
    FIsOpen = true;
    try {
        FReadOnly = FReadOnly || FDataTable->ReadOnly();
        FMarkedReadOnly = FDataTable->MarkedReadOnly();
        FReadOnly = FReadOnly || FMarkedReadOnly;
        TDataFile& data = FDataTable->DataFile();
        FLocaleID = data.LocaleID();
        FFieldCount = data.FieldCount();
        FRecordSize = data.RecordLength();
        SynchLastUpdateStamps();
        CopyFieldDefinitions();
        FPosition.FCurrentRecord.assign(FRecordSize, 0);
        FChange.Size(FRecordSize);
        // The trees of a table to repair may be unreadable.
        if (FRepairing)
            return;
        // A recreated index file was rebuilt by the table object under its
        // write lock; the bounds below count what it found.
        SetActiveIndex(0);
        ResetBounds();
        SetToBegin();
    } catch (...) {
        CloseCursor(true);
        throw;
    }
}

void TDataCursor::CopyFieldDefinitions()
{
    TDataFile& data = FDataTable->DataFile();
    FHasAutoIncFields = FHasValidityChecks = FHasDefaultValues = false;
    const std::string path = FDataDirectory.DatabaseName();
    for (TFieldDefinition field : data.FieldDefinitions()) {
        FHasAutoIncFields |= field.DataType == TypeInteger && field.SubType == SubTypeAutoInc;
        FHasValidityChecks |= field.Required || !field.Minimum.empty() || !field.Maximum.empty();
        FHasDefaultValues |= !field.Default.empty();
        field.FieldOrigin = (FTableName + "." + field.FieldName).substr(0, OriginCapacity);
        field.OriginFieldNum = field.FieldNum;
        field.FieldDatabaseOrigin = path.substr(0, OriginCapacity);
        FFieldDefinitions.push_back(std::move(field));
    }
    // A table opened for repairing may have a header no format can be made
    // of: the repair builds its own from the header it mends.
    FRecordFormat.reset();
    try {
        FRecordFormat = std::make_unique<TRecordFormat>(FDataDirectory.DataEngine(), ProperTableName(),
                                                        FFieldDefinitions, FRecordSize, FLocaleID);
    } catch (const ECairnEngineError&) {
        if (!FRepairing)
            throw;
    }
}

void TDataCursor::CloseCursor(bool FreeIfTemporary)
{
    if (!FIsOpen)
        return;
    // The edit's record lock goes before the table object may close.
    FChange.Close();
    FBlobBuffers.clear();
    FPendingBlobs.clear();
    FPosition.Close();
    FIndexPos = IndexPosNone;
    FIndexName.clear();
    TDataTable* table = FDataTable;
    FDataTable = nullptr;
    FIsOpen = false;
    FLocaleID = 0;
    FFieldDefinitions.clear();
    FRecordFormat.reset();
    FFieldCount = FRecordSize = 0;
    if (table != nullptr) {
        TTableOpenOptions options;
        options.Exclusive = FExclusive;
        CloseDataTable(FDataDirectory, *table, FreeIfTemporary, options);
    }
}

void TDataCursor::ForEachRecord(const std::function<bool(std::span<const std::uint8_t> Record)>& Action)
{
    TDataFile& data = FDataTable->DataFile();
    std::vector<std::uint8_t> record(FRecordSize);
    const std::int32_t slots = data.IOBlocksUsed();
    for (std::int32_t number = 1; number <= slots; ++number) {
        TBufferRef slot;
        // Restarts are asked for only after changes by others; an exclusive
        // table has none.
        while (!data.ReadRecordSlot(this, number, TBufferedFile::DirectionForward, slot)) {
        }
        if (slot.As<TRecord>().Status() != RecordActive) continue;
        slot->CopyToBuffer(record);
        slot.Release();
        if (!Action(record)) return;
    }
}

// Needs an open cursor unless it is exclusive or marked read-only, since the last test goes
// through FDataTable.
bool TDataCursor::Shared() const
{
    return !FExclusive && !FMarkedReadOnly && FDataTable->DataTableLocks() != nullptr;
}

void TDataCursor::SynchLastUpdateStamps()
{
    FLastDataUpdateStamp = FDataTable->DataFile().LastUpdateStamp();
    FLastIndexUpdateStamp = FDataTable->IndexFile().LastUpdateStamp();
    const TBlobFile* blob = FDataTable->BlobFile();
    // A table without an open BLOB file counts as stamp 0, so it does not look changed on that
    // account.
    FLastBlobUpdateStamp = blob != nullptr && blob->IsOpen() ? blob->LastUpdateStamp() : 0;
}

// Reports a change once: the stamps seen now replace the remembered ones. If the data stamp went
// from 5 to 6, this call returns true and the next compares 6 with 6, so the caller must act on
// the first answer.
bool TDataCursor::PerformChangeDetection()
{
    if (FExclusive || FMarkedReadOnly)
        return false;
    const std::int32_t data = FLastDataUpdateStamp;
    const std::int32_t index = FLastIndexUpdateStamp;
    const std::int32_t blob = FLastBlobUpdateStamp;
    SynchLastUpdateStamps();
    return data != FLastDataUpdateStamp || index != FLastIndexUpdateStamp || blob != FLastBlobUpdateStamp;
}

bool TDataCursor::ReadLockTable()
{
    if (!Shared())
        return false;
    const TDataTableLocks& locks = *FDataTable->DataTableLocks();
    if (locks.Has(lsReadLocked) || locks.Has(lsWriteLocked))
        return false;
    TTableReadLock taken(*FDataTable);
    const bool changed = PerformChangeDetection() || taken.Changed();
    if (FReadLock != nullptr)
        *FReadLock = std::move(taken);
    return changed;
}

void TDataCursor::AfterLock(bool Changed)
{
    if (PerformChangeDetection() || Changed)
        RepositionCurrentRecord();
}

void TDataCursor::WriteLockTable()
{
    if (Shared())
        AfterLock(FDataTable->WriteLockTable());
}

TTableWriteLock TDataCursor::TakeWriteLock()
{
    if (!Shared())
        return {};
    TTableWriteLock lock(*FDataTable);
    AfterLock(lock.Changed());
    return lock;
}

void TDataCursor::WriteUnlockTable()
{
    if (Shared())
        FDataTable->WriteUnlockTable();
}

void TDataCursor::LockRecord(std::int32_t RecordToLock)
{
    if (!FExclusive && !FMarkedReadOnly)
        AfterLock(FDataTable->LockRecord(RecordToLock == 0 ? FPosition.FCurRecordNumber : RecordToLock));
}

TRecordLock TDataCursor::TakeRecordLock(std::int32_t Number)
{
    if (FExclusive || FMarkedReadOnly)
        return {};
    TRecordLock lock(*FDataTable, Number);
    AfterLock(lock.Changed());
    return lock;
}

void TDataCursor::UnlockRecord(std::int32_t RecordToUnlock)
{
    if (!FExclusive && !FMarkedReadOnly)
        FDataTable->UnlockRecord(RecordToUnlock == 0 ? FPosition.FCurRecordNumber : RecordToUnlock);
}

// An exclusive cursor without ForceFlush only updates the header stamps; otherwise the table's
// buffers are flushed.
void TDataCursor::FlushBuffers(bool ForceFlush, bool AdjustBuffers, bool ForceDataHeader, bool ForceIndexHeader,
                               bool ForceBlobHeader)
{
    if (!FExclusive || ForceFlush)
        FDataTable->FlushBuffers(AdjustBuffers, ForceDataHeader, ForceIndexHeader, ForceBlobHeader, false);
    else
        FDataTable->UpdateHeaderStamps(ForceDataHeader, ForceIndexHeader, ForceBlobHeader);
    // Takes over the stamps this call may have moved, so the cursor does not mistake its own write
    // for a foreign change.
    SynchLastUpdateStamps();
}

void TDataCursor::FlushChange(bool WroteBlobs)
{
    // Other processes watch the data header's stamp alone, and it moves with
    // every change. The index header is written only when the change altered
    // it (a page taken or given back, a new root): moving its stamp alone
    // would cost a write per row and tell nobody anything.
    FlushBuffers(false, false, true, false, WroteBlobs);
}

}  // namespace cairn
