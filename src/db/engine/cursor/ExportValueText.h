#pragma once
// The texts of field values in an export file: character values quoted with
// their quotes doubled, numbers, Booleans, dates, times and bytes bare unless
// they hold the delimiter, a quote or a line break (then quoted the same
// way), nulls and BLOB values empty. A FLOAT is written in the shortest form
// that reads back as the same number.

#include "db/engine/cursor/ExportSettings.h"
#include "db/engine/data/RecordFormat.h"

#include <cstdint>
#include <optional>
#include <span>

namespace cairn {

// Encloses the text [Start, End) in double quotes, its quotes doubled, when it
// holds Delimiter, a double quote, CR or LF; returns its new end. There must
// be room for twice the text and two quotes.
char* QuoteWhereNeeded(char* Start, char* End, char Delimiter);

class TExportValueText {
public:
    explicit TExportValueText(const TExportSettings& Settings);

    // The longest text Append writes for the field.
    std::size_t MaxLength(const TFieldDefinition& Field) const;
    // Writes the text of the field's value in Record at Out and moves Out to
    // its end; false when the stored value cannot be written as text (a
    // damaged value).
    bool Append(const TFieldDefinition& Field, std::span<const std::uint8_t> Record, char*& Out) const;

private:
    std::size_t BareLength(const TFieldDefinition& Field) const;
    bool AppendValue(const TFieldDefinition& Field, const std::uint8_t* Value, char*& Out) const;
    char* PutNumberText(const std::string& Text, char* Out) const;
    // The date of a day number; rows often share their day, so the last one is kept.
    std::optional<TDateParts> Date(std::int32_t DayNumber) const;

    TDateTimePattern FDate;
    TDateTimePattern FTime;
    TDateTimePattern FTimeStamp;
    char FDecSeparator;
    char FDelimiter;
    mutable std::int32_t FLastDayNumber = 0;  // no date has day number 0
    mutable std::optional<TDateParts> FLastDate;
};

}  // namespace cairn
