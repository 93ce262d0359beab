#pragma once
// TCairnDataSet: the dataset steps on an engine cursor (TDataCursor). The
// descendant makes the cursor (CreateHandle); this class turns its field
// definitions into the dataset's, reads rows through it, initialises new
// records with the cursor's defaults at Insert time (so a CURRENT_TIMESTAMP
// default is the time of the Insert, not of the Post), writes field values
// into the record buffer and posts it with AppendRecord, or, for an edit,
// with ModifyRecord. Edit and Delete lock the row while they read it afresh,
// so a row another cursor changed since it was shown is refused (8708)
// rather than overwritten.
//
// Engine errors from the cursor reach the caller unchanged.

#include "db/components/DataSet.h"
#include "db/engine/cairneng.h"

#include <memory>

namespace cairn {

// The dataset fields an open cursor's columns become: every column that is
// not hidden and has a dataset type, in table order.
std::vector<TFieldDef> VisibleFieldDefs(const TDataCursor& Cursor);
// The size of a field's value area in the cursor's records.
std::uint16_t FieldValueSize(const TDataCursor& Cursor, const TFieldDef& Def);

class TCairnDataSet : public TDataSet {
public:
    // The open cursor; nullptr while closed.
    TDataCursor* Handle() const { return FHandle.get(); }
    bool CanModify() const { return FCanModify; }

    TBookmark Bookmark() const override { return FBookmark; }
    bool GetFieldData(const TField& Field, std::span<std::uint8_t> Value) const override;
    void SetFieldData(TField& Field, std::optional<std::span<const std::uint8_t>> Value) override;

protected:
    // Makes and opens the cursor; nullptr is refused ("Error creating table
    // handle"). A cursor that fails to open must be freed before the error
    // passes on.
    virtual std::unique_ptr<TDataCursor> CreateHandle() = 0;

    void OpenCursor() override;
    void CloseCursor() override;
    std::uint16_t ValueSize(const TFieldDef& Def) const override;
    void InitRecord(std::vector<std::uint8_t>& Buffer) override;
    TGetResult GetRecord(std::vector<std::uint8_t>& Buffer, TGetMode Mode, bool DoCheck) override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalGotoBookmark(const TBookmark& Value) override;
    void InternalPost(std::vector<std::uint8_t>& Buffer) override;
    void InternalEdit(std::vector<std::uint8_t>& Buffer) override;
    void InternalModify(std::vector<std::uint8_t>& Buffer) override;
    void InternalCancel() override;
    void InternalDelete(std::vector<std::uint8_t>& Buffer) override;
    bool Modifiable() const override { return FCanModify; }

private:
    void AfterOpen();

    std::unique_ptr<TDataCursor> FHandle;
    bool FCanModify = false;
    std::int32_t FRecordNumber = 0;
    TBookmark FBookmark;  // of the row last read
};

}  // namespace cairn
