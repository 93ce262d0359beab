#pragma once
// TCairnRecord: the record an engine event is about, seen through field
// components like a dataset's row: FieldByName(...).AsString and friends read
// it, and in a before-insert or before-update event the setters change what
// the engine is about to store. It reads and writes the engine's own record
// buffer, so it is valid only during the event it was made for.

#include "db/components/DataSet.h"
#include "db/engine/cairneng.h"

namespace cairn {

class TCairnRecord final : public TDataSet {
public:
    // Record: the cursor's record buffer of RecordSize bytes.
    TCairnRecord(TDataCursor& Cursor, std::uint8_t* Record);
    ~TCairnRecord() override;

    TDataCursor& Cursor() const { return FCursor; }

    bool GetFieldData(const TField& Field, std::span<std::uint8_t> Value) const override;
    void SetFieldData(TField& Field, std::optional<std::span<const std::uint8_t>> Value) override;

protected:
    void OpenCursor() override;
    void CloseCursor() override {}
    std::uint16_t ValueSize(const TFieldDef& Def) const override;
    void InitRecord(std::vector<std::uint8_t>&) override {}
    TGetResult GetRecord(std::vector<std::uint8_t>&, TGetMode, bool) override { return TGetResult::grEOF; }
    void InternalFirst() override {}
    void InternalPost(std::vector<std::uint8_t>&) override {}
    // The record is written by the engine's own operation; rows are not
    // inserted, edited or deleted through it.
    bool Modifiable() const override { return false; }
    void InternalEdit(std::vector<std::uint8_t>&) override {}
    void InternalModify(std::vector<std::uint8_t>&) override {}
    void InternalCancel() override {}
    void InternalDelete(std::vector<std::uint8_t>&) override {}

private:
    TDataCursor& FCursor;
    std::span<std::uint8_t> FRecord;
};

}  // namespace cairn
