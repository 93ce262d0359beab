#include "db/components/DataSet.h"

#include "db/components/ComponentErrors.h"
#include "db/engine/data/Latin1Text.h"

namespace cairn {

void TDataSet::CheckActive() const
{
    if (!Active()) DatabaseError(SDataSetClosed);
}

void TDataSet::CheckInactive() const
{
    if (Active()) DatabaseError(SDataSetOpen);
}

void TDataSet::Open()
{
    if (Active()) return;
    try {
        OpenCursor();
        CreateFields();
        FState = TDataSetState::dsBrowse;
        First();
    } catch (...) {
        CloseAll();
        throw;
    }
}

void TDataSet::Close()
{
    if (Active()) CloseAll();
}

void TDataSet::CloseAll() noexcept
{
    FState = TDataSetState::dsInactive;
    FFields.clear();
    FFieldDefs.clear();
    FBuffer.clear();
    FSavedBuffer.clear();
    FEof = true;
    CloseCursor();
}

void TDataSet::CreateFields()
{
    FFields.clear();
    for (const TFieldDef& Def : FFieldDefs) FFields.push_back(MakeField(*this, Def, ValueSize(Def)));
}

TField* TDataSet::FindField(std::string_view Name) const
{
    for (const auto& Field : FFields)
        if (SameTextNoCase(Field->FieldName(), Name)) return Field.get();
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view Name) const
{
    TField* Field = FindField(Name);
    if (!Field) DatabaseError(SFieldNotFound, std::string(Name));
    return *Field;
}

void TDataSet::Insert()
{
    CheckActive();
    if (!Modifiable()) DatabaseError(SDataSetReadOnly);
    if (FState == TDataSetState::dsInsert) Post();
    FSavedBuffer = FBuffer;
    InitRecord(FBuffer);
    FState = TDataSetState::dsInsert;
}

void TDataSet::Edit()
{
    CheckActive();
    if (FState == TDataSetState::dsEdit) return;
    if (FState == TDataSetState::dsInsert) Post();
    if (!Modifiable()) DatabaseError(SDataSetReadOnly);
    if (FEof) DatabaseError(SDataSetEmpty);
    InternalEdit(FBuffer);
    FSavedBuffer = FBuffer;
    FState = TDataSetState::dsEdit;
}

void TDataSet::Delete()
{
    CheckActive();
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsEdit) Cancel();
    if (!Modifiable()) DatabaseError(SDataSetReadOnly);
    if (FEof) DatabaseError(SDataSetEmpty);
    InternalDelete(FBuffer);
    // The cursor stands where the row was: show the row that took its place.
    FEof = GetRecord(FBuffer, TGetMode::gmCurrent, false) != TGetResult::grOK &&
           GetRecord(FBuffer, TGetMode::gmNext, false) != TGetResult::grOK;
}

void TDataSet::Post()
{
    CheckActive();
    if (FState != TDataSetState::dsInsert && FState != TDataSetState::dsEdit) return;
    for (const auto& Field : FFields)
        if (Field->Required() && Field->IsNull()) DatabaseError(SFieldRequired, Field->FieldName());
    if (FState == TDataSetState::dsInsert) InternalPost(FBuffer);
    else InternalModify(FBuffer);
    FState = TDataSetState::dsBrowse;
    FSavedBuffer.clear();
    // The cursor stands on the new row; show it as the engine stored it.
    FEof = GetRecord(FBuffer, TGetMode::gmCurrent, false) != TGetResult::grOK;
}

void TDataSet::Cancel()
{
    if (FState == TDataSetState::dsEdit) InternalCancel();
    else if (FState != TDataSetState::dsInsert) return;
    FBuffer = std::move(FSavedBuffer);
    FSavedBuffer.clear();
    FState = TDataSetState::dsBrowse;
}

void TDataSet::First()
{
    CheckActive();
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsEdit) Post();
    InternalFirst();
    FEof = GetRecord(FBuffer, TGetMode::gmNext, true) != TGetResult::grOK;
}

void TDataSet::Next()
{
    CheckActive();
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsEdit) Post();
    FEof = GetRecord(FBuffer, TGetMode::gmNext, true) != TGetResult::grOK;
}

}  // namespace cairn
