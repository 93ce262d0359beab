#pragma once
// TDataSet: the small generic dataset the table and query components build
// on. It keeps the state (inactive, browse, insert), the field components, one
// record buffer for the current row, and drives the steps a descendant
// supplies: open, close, initialise a new record, get a record, set field
// data, post.
//
// States: inactive --Open--> browse --Insert--> insert --Post/Cancel--> browse
// --Close--> inactive; browse --Edit--> edit --Post/Cancel--> browse; Delete
// removes the current row in browse. Open runs the descendant's open step;
// when it fails the close step runs and the dataset stays inactive. A failed
// Post leaves the insert or edit state and the row's values as they were, so
// the caller may post again or cancel. Post outside insert and edit does
// nothing.
//
// Not thread-safe: one thread uses a dataset.

#include "db/components/Field.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cairn {

enum class TDataSetState : std::uint8_t { dsInactive,
                                          dsBrowse,
                                          dsEdit,
                                          dsInsert,
                                          dsSetKey,
                                          dsCalcFields,
                                          dsFilter };
enum class TGetMode : std::uint8_t { gmCurrent,
                                     gmNext,
                                     gmPrior };
enum class TGetResult : std::uint8_t { grOK,
                                       grBOF,
                                       grEOF,
                                       grError };

class TDataSet {
public:
    TDataSet() = default;
    virtual ~TDataSet() = default;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDataSetState State() const { return FState; }
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void Open();
    void Close();
    void SetActive(bool Value) { Value ? Open() : Close(); }

    void Insert();
    // Edit and Delete act on the row shown; with none they raise.
    void Edit();
    void Delete();
    void Post();
    void Cancel();

    // Reading: First stands on the first row (Eof when there is none), Next
    // on the following one; Last and Prior the other way (Bof when there is
    // none). Past either end the row shown stays the last one read.
    void First();
    void Next();
    void Last();
    void Prior();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }

    // The place of the row shown, as the engine's current key; empty before
    // any row was read. GotoBookmark stands on that row again, or, when it
    // was deleted meanwhile, on the row after the place where it stood.
    using TBookmark = std::vector<std::uint8_t>;
    virtual TBookmark Bookmark() const { return {}; }
    void GotoBookmark(const TBookmark& Value);

    // The field of that name, compared without regard to case; raises
    // "Field '<name>' not found".
    TField& FieldByName(std::string_view Name) const;
    TField* FindField(std::string_view Name) const;
    const std::vector<std::unique_ptr<TField>>& Fields() const { return FFields; }
    const std::vector<TFieldDef>& FieldDefs() const { return FFieldDefs; }

    // Copies the field's value area of the current buffer into Value (its
    // DataSize bytes); false when the value is null.
    virtual bool GetFieldData(const TField& Field, std::span<std::uint8_t> Value) const = 0;
    // Writes a value (none: null) into the current buffer.
    virtual void SetFieldData(TField& Field, std::optional<std::span<const std::uint8_t>> Value) = 0;

protected:
    // The open step: makes the descendant's handle and fills FieldDefs and
    // the buffer size; the close step undoes whatever of it was done.
    virtual void OpenCursor() = 0;
    virtual void CloseCursor() = 0;
    virtual std::uint16_t ValueSize(const TFieldDef& Def) const = 0;
    virtual void InitRecord(std::vector<std::uint8_t>& Buffer) = 0;
    virtual TGetResult GetRecord(std::vector<std::uint8_t>& Buffer, TGetMode Mode, bool DoCheck) = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() {}
    virtual void InternalGotoBookmark(const TBookmark&) {}
    virtual void InternalPost(std::vector<std::uint8_t>& Buffer) = 0;
    // The current row read afresh (and held for the change) into Buffer; its
    // change stored; the hold given up; the row deleted.
    virtual void InternalEdit(std::vector<std::uint8_t>& Buffer) = 0;
    virtual void InternalModify(std::vector<std::uint8_t>& Buffer) = 0;
    virtual void InternalCancel() = 0;
    virtual void InternalDelete(std::vector<std::uint8_t>& Buffer) = 0;
    virtual bool Modifiable() const { return true; }

    void CheckActive() const;
    void CheckInactive() const;
    void SetFieldDefs(std::vector<TFieldDef> Defs) { FFieldDefs = std::move(Defs); }
    std::vector<std::uint8_t>& ActiveBuffer() { return FBuffer; }
    const std::vector<std::uint8_t>& ActiveBuffer() const { return FBuffer; }
    void SetState(TDataSetState Value) { FState = Value; }

private:
    void CreateFields();
    void CloseAll() noexcept;
    void PostPending();
    void StandOnShownRow();
    // One row in Mode's direction; FromEnd starts at the first or last row.
    void Step(TGetMode Mode, bool FromEnd);
    // Reads the row the engine stands on, or the one after it when that one
    // is gone; false when neither is there.
    bool ReadCurrentOrNext();

    TDataSetState FState = TDataSetState::dsInactive;
    std::vector<TFieldDef> FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<std::uint8_t> FBuffer;
    std::vector<std::uint8_t> FSavedBuffer;  // the browse row an insert replaced
    bool FEof = true;
    bool FBof = true;
};

}  // namespace cairn
