#include "db/engine/cursor/ExportValueText.h"

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/DecimalCodec.h"
#include "db/engine/data/LiteralText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cairn {
namespace {

inline constexpr std::size_t MaxBytesText = 512;

template <class T>
void AppendInteger(T Value, std::string& Out)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, Value);
    Out.append(digits, result.ptr);
}

void AppendQuoted(std::string_view Text, std::string& Out)
{
    Out.push_back('"');
    for (const char c : Text) {
        if (c == '"')
            Out.push_back('"');
        Out.push_back(c);
    }
    Out.push_back('"');
}

// UTF-16 code units to 8-bit text; what ISO-8859-1 lacks becomes '?'.
std::string NarrowText(const std::uint8_t* Value, std::uint16_t DataSize)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < DataSize; i += 2) {
        const std::uint16_t unit = GetU16(Value + i);
        if (unit == 0)
            break;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            continue;  // the second half of a pair already written as '?'
        text.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
    }
    return text;
}

std::string_view UpToZero(const std::uint8_t* Bytes, std::size_t Count)
{
    const auto* text = reinterpret_cast<const char*>(Bytes);
    return {text, static_cast<std::size_t>(std::find(text, text + Count, '\0') - text)};
}

}  // namespace

TExportValueText::TExportValueText(const TExportSettings& Settings)
    : FDate(Settings.DateFormat, Settings.TimeTexts),
      FTime(Settings.TimeFormat, Settings.TimeTexts),
      FTimeStamp(Settings.DateFormat + " " + Settings.TimeFormat, Settings.TimeTexts),
      FDecSeparator(Settings.DecSeparator)
{
}

bool TExportValueText::Append(const TRecordFormat& Format, const TFieldDefinition& Field,
                              std::span<const std::uint8_t> Record, std::string& Out)
{
    if (Field.DataType == TypeBlob)
        return true;
    if (Field.DataSize > FValue.size())
        return false;
    if (Format.GetField(Field.FieldNum, Record, FValue))
        return true;
    return AppendValue(Field, FValue.data(), Out);
}

void TExportValueText::AppendNumberText(const std::string& Text, std::string& Out) const
{
    for (const char c : Text)
        Out.push_back(c == '.' ? FDecSeparator : c);
}

bool TExportValueText::AppendValue(const TFieldDefinition& Field, const std::uint8_t* Value, std::string& Out) const
{
    switch (Field.DataType) {
    case TypeChar:
        if (Field.SubType == SubTypeWideChar)
            AppendQuoted(NarrowText(Value, Field.DataSize), Out);
        else
            AppendQuoted(UpToZero(Value, Field.DataSize), Out);
        return true;
    case TypeDate: {
        const auto date = DateFromDayNumber(GetI32(Value));
        if (date)
            FDate.Format(*date, {}, Out);
        return date.has_value();
    }
    case TypeTime: {
        const auto time = TimeFromMs(GetI32(Value));
        if (time)
            FTime.Format({}, *time, Out);
        return time.has_value();
    }
    case TypeTimestamp: {
        const auto stored = StoredFromTimeStamp(GetDouble(Value));
        const auto date = stored ? DateFromDayNumber(stored->DayNumber) : std::nullopt;
        const auto time = stored ? TimeFromMs(stored->Ms) : std::nullopt;
        if (!date || !time)
            return false;
        FTimeStamp.Format(*date, *time, Out);
        return true;
    }
    case TypeBoolean: Out.append(BooleanToText(GetU16(Value) != 0)); return true;
    case TypeSmallInt: AppendInteger(GetI16(Value), Out); return true;
    case TypeWord: AppendInteger(GetU16(Value), Out); return true;
    case TypeInteger: AppendInteger(GetI32(Value), Out); return true;
    case TypeLargeInt: AppendInteger(GetI64(Value), Out); return true;
    case TypeFloat: {
        const double number = GetDouble(Value);
        if (!std::isfinite(number))
            return false;
        AppendNumberText(FloatToText(number), Out);
        return true;
    }
    case TypeDecimal: {
        std::int64_t tenThousandths = 0;
        if (!DecodeDecimal(std::span<const std::uint8_t, DecimalDataSize>(Value, DecimalDataSize), tenThousandths))
            return false;
        AppendNumberText(CurrencyToText(tenThousandths), Out);
        return true;
    }
    case TypeBytes: Out.append(UpToZero(Value, std::min<std::size_t>(Field.DataSize, MaxBytesText))); return true;
    case TypeVarBytes: {
        const std::size_t used = GetU16(Value);
        if (Field.DataSize < 2 || used > Field.DataSize - 2u)
            return false;
        Out.append(UpToZero(Value + 2, std::min(used, MaxBytesText)));
        return true;
    }
    default:
        return false;
    }
}

}  // namespace cairn
