/*
 * Carries out a dataset's opening, reading and editing steps on an engine cursor, which FHandle
 * owns from OpenCursor to CloseCursor. Reads and writes of whole rows mostly go through a local
 * copy of the record that replaces the caller's buffer only on success. GetRecord also keeps the
 * row's number and bookmark. An edit runs from InternalEdit, which locks and rereads the row, to
 * InternalModify or InternalCancel.
 */
#include "db/components/CairnDataSet.h"

#include "db/components/ComponentErrors.h"
#include "db/engine/cairneng.h"

namespace cairn {

// Columns numbered RecordHashFieldNum or higher, and those for which MakeFieldDef gives nothing,
// are left out. A position in the result may therefore differ from the column's number; look
// columns up by FieldNo.
std::vector<TFieldDef> VisibleFieldDefs(const TDataCursor& Cursor)
{
    std::vector<TFieldDef> Defs;
    for (const TFieldDefinition& Field : Cursor.FieldDefinitions()) {
        if (Field.Hidden || Field.FieldNum >= RecordHashFieldNum) continue;
        if (auto Def = MakeFieldDef(Field)) Defs.push_back(std::move(*Def));
    }
    return Defs;
}

// A field number the record format does not know gives 0 rather than an error.
std::uint16_t FieldValueSize(const TDataCursor& Cursor, const TFieldDef& Def)
{
    const TFieldDefinition* Field = Cursor.RecordFormat().FindField(Def.FieldNo);
    return Field ? Field->DataSize : 0;
}

void TCairnDataSet::OpenCursor()
{
    FHandle = CreateHandle();
    if (!FHandle) DatabaseError(SHandleError);
    AfterOpen();
}

// Needs the open handle, since both the right to modify and the field list are read from the
// cursor.
void TCairnDataSet::AfterOpen()
{
    FCanModify = !FHandle->ReadOnly();
    SetFieldDefs(VisibleFieldDefs(*FHandle));
}

// May be called with no cursor open: the state is cleared and nothing else happens.
void TCairnDataSet::CloseCursor()
{
    FCanModify = false;
    FBookmark.clear();
    if (!FHandle) return;
    try {
        FHandle->CloseCursor(true);
    } catch (...) {
        // Closing only lets go of what the cursor holds; the handle is freed
        // whatever happened, and freeing it lets go of the rest.
    }
    FHandle.reset();
}

std::uint16_t TCairnDataSet::ValueSize(const TFieldDef& Def) const
{
    return FieldValueSize(*FHandle, Def);
}

// The buffer is zeroed at full record size before the cursor fills in its defaults. Record number
// 0 marks a row that has not been read from the table.
void TCairnDataSet::InitRecord(std::vector<std::uint8_t>& Buffer)
{
    Buffer.assign(FHandle->RecordSize(), 0);
    FHandle->InitRecord(Buffer);
    FRecordNumber = 0;
}

// Turns both returned codes and exceptions into one code, then into a result. Stepping past the
// last row gives CAIRN_EOF and so grEOF, while Buffer, FRecordNumber and FBookmark still describe
// the row read before.
TGetResult TCairnDataSet::GetRecord(std::vector<std::uint8_t>& Buffer, TGetMode Mode, bool DoCheck)
{
    std::vector<std::uint8_t> Record(FHandle->RecordSize());
    std::uint16_t Code = 0;
    std::string Message;
    try {
        switch (Mode) {
        case TGetMode::gmCurrent: Code = FHandle->GetCurrentRecord(Record, false); break;
        case TGetMode::gmNext: Code = FHandle->GetNextRecord(Record); break;
        case TGetMode::gmPrior: Code = FHandle->GetPriorRecord(Record); break;
        }
    } catch (const ECairnEngineError& Error) {
        Code = Error.ErrorCode();
        Message = Error.Message();
    } catch (const std::exception& Error) {
        // An exception that is not the engine's carries no engine code, so it gets this general
        // one and keeps its own text.
        Code = CAIRN_OSUNKNOWN;
        Message = Error.what();
    }
    if (Code == ReadOK) {
        Buffer = std::move(Record);
        FRecordNumber = FHandle->RecordNumber();
        FBookmark = FHandle->GetBookmark();
        return TGetResult::grOK;
    }
    if (Code == CAIRN_BOF) return TGetResult::grBOF;
    if (Code == CAIRN_EOF) return TGetResult::grEOF;
    // The ends of the table were handled above, so only real failures reach CheckError; without
    // DoCheck the caller learns of them from grError alone.
    if (DoCheck) FHandle->CheckError(Code, Message);
    return TGetResult::grError;
}

void TCairnDataSet::InternalFirst()
{
    FHandle->SetToBegin();
}

void TCairnDataSet::InternalLast()
{
    FHandle->SetToEnd();
}

void TCairnDataSet::InternalGotoBookmark(const TBookmark& Value)
{
    FHandle->SetToBookmark(Value);
}

// False means there is no value to show: no cursor, a buffer that is not one full record, or
// GetField returning true. The size test keeps GetField from reading a buffer of another length.
bool TCairnDataSet::GetFieldData(const TField& Field, std::span<std::uint8_t> Value) const
{
    const std::vector<std::uint8_t>& Buffer = ActiveBuffer();
    if (!FHandle || Buffer.size() != FHandle->RecordSize()) return false;
    return !FHandle->RecordFormat().GetField(Field.FieldNo(), Buffer, Value);
}

void TCairnDataSet::SetFieldData(TField& Field, std::optional<std::span<const std::uint8_t>> Value)
{
    using enum TDataSetState;
    const TDataSetState Now = State();
    if (Now != dsEdit && Now != dsInsert && Now != dsSetKey && Now != dsFilter) DatabaseError(SNotEditing);
    // Key ranges are not offered, so no field is in a current index to set.
    if (Now == dsSetKey) DatabaseError(SNotIndexField, Field.FieldName());
    // A filter's values are only compared with rows, so read-only fields may be set there.
    if (Field.ReadOnly() && Now != dsFilter) DatabaseError(SFieldReadOnly, Field.FieldName());
    std::vector<std::uint8_t>& Buffer = ActiveBuffer();
    // An absent Value stores null; an empty span is still a value and goes to PutField.
    if (Value) FHandle->RecordFormat().PutField(Field.FieldNo(), Buffer, *Value);
    else FHandle->RecordFormat().PutNull(Field.FieldNo(), Buffer);
}

void TCairnDataSet::InternalPost(std::vector<std::uint8_t>& Buffer)
{
    // The engine fills the record identifier and counters into what it is
    // given; a failed post must leave the row as the caller assigned it.
    std::vector<std::uint8_t> Record = Buffer;
    FHandle->AppendRecord(Record, true, true, false, false, false);
    Buffer = std::move(Record);
}

// The true passed to GetCurrentRecord asks for the row lock, which GetRecord does without when it
// only shows rows. If the read fails, Buffer keeps the row as shown.
void TCairnDataSet::InternalEdit(std::vector<std::uint8_t>& Buffer)
{
    // The hash of the row as shown goes in, so a change since shows up.
    std::vector<std::uint8_t> Record = Buffer;
    FHandle->CheckError(FHandle->GetCurrentRecord(Record, true));
    Buffer = std::move(Record);
}

void TCairnDataSet::InternalModify(std::vector<std::uint8_t>& Buffer)
{
    std::vector<std::uint8_t> Record = Buffer;
    FHandle->ModifyRecord(Record, true);
    Buffer = std::move(Record);
}

void TCairnDataSet::InternalCancel()
{
    FHandle->CancelRecord();
}

// Works on a copy throughout, so Buffer is unchanged whether or not the row goes.
void TCairnDataSet::InternalDelete(std::vector<std::uint8_t>& Buffer)
{
    std::vector<std::uint8_t> Record = Buffer;
    FHandle->CheckError(FHandle->GetCurrentRecord(Record, true));
    try {
        FHandle->DeleteRecord(Record, true);
    } catch (...) {
        // The row was locked by the read above; a failed delete has to give that up before the
        // error passes on.
        FHandle->CancelRecord();
        throw;
    }
}

}  // namespace cairn
