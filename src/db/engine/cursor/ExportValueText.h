#pragma once
// The texts of field values in an export file: character values quoted with
// their quotes doubled, numbers, Booleans, dates and times bare, nulls and
// BLOB values empty.

#include "db/engine/cursor/ExportSettings.h"
#include "db/engine/data/RecordFormat.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace cairn {

class TExportValueText {
public:
    explicit TExportValueText(const TExportSettings& Settings);

    // Appends the text of the field's value in Record to Out; false when the
    // stored value cannot be written as text (a damaged value).
    bool Append(const TRecordFormat& Format, const TFieldDefinition& Field, std::span<const std::uint8_t> Record,
                std::string& Out);

private:
    bool AppendValue(const TFieldDefinition& Field, const std::uint8_t* Value, std::string& Out) const;
    void AppendNumberText(const std::string& Text, std::string& Out) const;

    TDateTimePattern FDate;
    TDateTimePattern FTime;
    TDateTimePattern FTimeStamp;
    char FDecSeparator;
    std::array<std::uint8_t, 4097> FValue{};
};

}  // namespace cairn
