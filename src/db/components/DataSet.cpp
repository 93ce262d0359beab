/*
 * Drives a dataset through browse, insert and edit by calling the steps a descendant supplies,
 * while this class keeps the state, the fields, the row buffer and the two end flags. First, Next,
 * Last and Prior all go through Step, which posts a pending change before it moves. FSavedBuffer
 * holds the row that Cancel brings back. Edit and Delete take both end flags set together as a
 * dataset without rows.
 */
#include "db/components/DataSet.h"

#include "db/components/ComponentErrors.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;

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
        // Step calls CheckActive, so the state must leave dsInactive before First reads a row.
        FState = TDataSetState::dsBrowse;
        First();
    } catch (...) {
        // OpenCursor may have failed halfway, so CloseCursor has to cope with a partly made
        // handle.
        CloseAll();
        throw;
    }
}

void TDataSet::Close()
{
    if (Active()) CloseAll();
}

// Destroys the fields, so TField pointers handed out earlier dangle. Being noexcept, it ends the
// program if CloseCursor throws.
void TDataSet::CloseAll() noexcept
{
    FState = TDataSetState::dsInactive;
    FFields.clear();
    FFieldDefs.clear();
    FBuffer.clear();
    FSavedBuffer.clear();
    FEof = FBof = true;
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
    // Saved after the Post above, so Cancel returns to the row that was just stored.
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
    if (FEof && FBof) DatabaseError(SDataSetEmpty);
    StandOnShownRow();
    InternalEdit(FBuffer);
    // Saved after InternalEdit has refreshed the buffer, so Cancel restores the fresh values; if
    // InternalEdit raises, the state is still browse.
    FSavedBuffer = FBuffer;
    FState = TDataSetState::dsEdit;
}

void TDataSet::Delete()
{
    CheckActive();
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsEdit) Cancel();
    if (!Modifiable()) DatabaseError(SDataSetReadOnly);
    if (FEof && FBof) DatabaseError(SDataSetEmpty);
    StandOnShownRow();
    InternalDelete(FBuffer);
    // The cursor stands where the row was: show the row that took its place,
    // or, after the last row, the one before.
    FBof = false;
    // With rows A, B and C, deleting B shows C; deleting C then sets FEof and shows B; deleting a
    // sole row sets both flags.
    FEof = !ReadCurrentOrNext();
    if (FEof) FBof = GetRecord(FBuffer, TGetMode::gmPrior, false) != TGetResult::grOK;
}

bool TDataSet::ReadCurrentOrNext()
{
    return GetRecord(FBuffer, TGetMode::gmCurrent, false) == TGetResult::grOK ||
           GetRecord(FBuffer, TGetMode::gmNext, false) == TGetResult::grOK;
}

void TDataSet::GotoBookmark(const TBookmark& Value)
{
    CheckActive();
    PostPending();
    InternalGotoBookmark(Value);
    FBof = false;
    FEof = !ReadCurrentOrNext();
}

void TDataSet::Post()
{
    CheckActive();
    if (FState != TDataSetState::dsInsert && FState != TDataSetState::dsEdit) return;
    // Checked before the engine is called, so a missing value leaves the row unsent and the state
    // unchanged.
    for (const auto& Field : FFields)
        if (Field->Required() && Field->IsNull()) DatabaseError(SFieldRequired, Field->FieldName());
    if (FState == TDataSetState::dsInsert) InternalPost(FBuffer);
    else InternalModify(FBuffer);
    FState = TDataSetState::dsBrowse;
    // Dropped only once the engine has accepted the row, since Cancel needs it after a failed
    // Post.
    FSavedBuffer.clear();
    // The cursor stands on the new row; show it as the engine stored it.
    FEof = GetRecord(FBuffer, TGetMode::gmCurrent, false) != TGetResult::grOK;
    FBof = FEof;
}

void TDataSet::Cancel()
{
    // Only an edit has a hold to give up; an insert just needs the buffer put back.
    if (FState == TDataSetState::dsEdit) InternalCancel();
    else if (FState != TDataSetState::dsInsert) return;
    FBuffer = std::move(FSavedBuffer);
    FSavedBuffer.clear();
    FState = TDataSetState::dsBrowse;
}

void TDataSet::StandOnShownRow()
{
    // Past an end the engine stands before the first or after the last row,
    // not on the row still shown.
    if (FEof == FBof) return;
    const TBookmark Shown = Bookmark();
    if (!Shown.empty()) InternalGotoBookmark(Shown);
}

void TDataSet::PostPending()
{
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsEdit) Post();
}

// On a one-row table First gives FBof true and FEof false; Next then finds nothing and gives FEof
// true and FBof false, with the row still shown.
void TDataSet::Step(TGetMode Mode, bool FromEnd)
{
    CheckActive();
    PostPending();
    if (!FromEnd) StandOnShownRow();
    else if (Mode == TGetMode::gmNext) InternalFirst();
    else InternalLast();
    const bool Passed = GetRecord(FBuffer, Mode, true) != TGetResult::grOK;
    // The end moved toward may be reached; the other is left, or, from an
    // end, is where the dataset started.
    (Mode == TGetMode::gmNext ? FEof : FBof) = Passed;
    (Mode == TGetMode::gmNext ? FBof : FEof) = FromEnd;
}

void TDataSet::First()
{
    Step(TGetMode::gmNext, true);
}

void TDataSet::Next()
{
    Step(TGetMode::gmNext, false);
}

void TDataSet::Last()
{
    Step(TGetMode::gmPrior, true);
}

void TDataSet::Prior()
{
    Step(TGetMode::gmPrior, false);
}

}  // namespace cairn
