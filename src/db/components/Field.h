#pragma once
// Field components of the dataset layer: one per visible column of an open
// dataset, looked up by name without regard to case. A field reads its value
// from the dataset's current record buffer and hands new values to the
// dataset's SetFieldData, which decides whether the state allows it.
//
// Text is UTF-8 on this side and ISO-8859-1 in the record: a string field
// converts, and keeps at most Size characters (characters, not bytes, so a
// cut never splits one). Assigning the empty text stores null.
//
// A field belongs to its dataset and lives from the dataset's open to its close.

#include "db/components/FieldType.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cairn {

class TDataSet;

class TField {
public:
    TField(TDataSet& DataSet, const TFieldDef& Def, std::uint16_t DataSize);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& FieldName() const { return FDef.Name; }
    TFieldType DataType() const { return FDef.DataType; }
    std::uint16_t Size() const { return FDef.Size; }
    bool Required() const { return FDef.Required; }
    std::uint16_t FieldNo() const { return FDef.FieldNo; }
    const std::string& Origin() const { return FDef.Origin; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    std::uint16_t DataSize() const { return FDataSize; }

    bool IsNull() const;
    void Clear();
    // "" for null.
    virtual std::string AsString() const;
    virtual void SetAsString(const std::string& Value);
    // 0 for null.
    virtual std::int32_t AsInteger() const;
    virtual void SetAsInteger(std::int32_t Value);

protected:
    // The value area of the current record; none when the field is null.
    std::optional<std::vector<std::uint8_t>> Value() const;
    void SetValue(std::span<const std::uint8_t> Bytes);
    [[noreturn]] void AccessError(const char* TypeName) const;

private:
    TDataSet& FDataSet;
    TFieldDef FDef;
    std::uint16_t FDataSize;
    bool FReadOnly = false;
};

class TStringField final : public TField {
public:
    using TField::TField;
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    std::int32_t AsInteger() const override;
    void SetAsInteger(std::int32_t Value) override;
};

// SMALLINT, WORD, INTEGER, AUTOINC and LARGEINT columns.
class TIntegerField final : public TField {
public:
    using TField::TField;
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    std::int32_t AsInteger() const override;
    void SetAsInteger(std::int32_t Value) override;

private:
    std::int64_t Read() const;
};

// DATE, TIME and TIMESTAMP columns; shown as "yyyy-mm-dd", "hh:nn:ss" or both.
class TDateTimeField final : public TField {
public:
    using TField::TField;
    std::string AsString() const override;
    // The value as a day count with a fraction since 1899-12-30; 0 for null.
    double AsDateTime() const;
};

// The field component a definition becomes.
std::unique_ptr<TField> MakeField(TDataSet& DataSet, const TFieldDef& Def, std::uint16_t DataSize);

}  // namespace cairn
