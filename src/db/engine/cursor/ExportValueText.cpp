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

// Bytes and VarBytes texts are cut at this many bytes, however large the field is.
inline constexpr std::size_t MaxBytesText = 512;
// Any number, Boolean, FLOAT or DECIMAL text fits.
inline constexpr std::size_t MaxNumberText = 32;

template <class T>
char* PutInteger(T Value, char* Out)
{
    // No terminating zero is written. The longest 64-bit integer takes 20 characters, well inside
    // the 32 allowed.
    return std::to_chars(Out, Out + MaxNumberText, Value).ptr;
}

char* PutText(std::string_view Text, char* Out)
{
    return std::copy(Text.begin(), Text.end(), Out);
}

// The text up to its first zero byte, at most Size bytes, with each double
// quote doubled, the whole enclosed in double quotes. One pass: the values
// are short, and this runs for most of an export's fields.
char* PutQuoted(const char* Text, std::size_t Size, char* Out)
{
    *Out++ = '"';
    // The four characters ab"c come out as seven: the two enclosing quotes and one extra for the
    // quote inside.
    for (const char* end = Text + Size; Text != end && *Text != '\0'; ++Text) {
        if (*Text == '"')
            *Out++ = '"';
        *Out++ = *Text;
    }
    *Out++ = '"';
    return Out;
}

// The shortest text that reads back as the same double, the largest included
// (15 significant digits would read the largest back as infinity).
char* PutDoubleText(double Value, char* Out)
{
    return std::to_chars(Out, Out + MaxNumberText, Value).ptr;
}

// UTF-16 code units to 8-bit text; what ISO-8859-1 lacks becomes '?'.
std::string NarrowText(const std::uint8_t* Value, std::uint16_t DataSize)
{
    std::string text;
    // DataSize counts bytes, two for each unit; an odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < DataSize; i += 2) {
        const std::uint16_t unit = GetU16(Value + i);
        if (unit == 0)
            break;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            continue;  // the second half of a pair already written as '?'
        // Unit 0x00E9 becomes the single byte E9. The pair D83D DE00 gives one question mark,
        // since its second unit is skipped above.
        text.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
    }
    return text;
}

std::string_view UpToZero(const std::uint8_t* Bytes, std::size_t Count)
{
    const auto* text = reinterpret_cast<const char*>(Bytes);
    // The view points into the record itself and is valid only as long as those bytes. Without a
    // zero byte it covers all Count bytes.
    return {text, static_cast<std::size_t>(std::find(text, text + Count, '\0') - text)};
}

}  // namespace

char* QuoteWhereNeeded(char* Start, char* End, char Delimiter)
{
    std::size_t quotes = 0;
    bool needed = false;
    for (const char* c = Start; c != End; ++c) {
        quotes += *c == '"';
        needed = needed || *c == Delimiter || *c == '"' || *c == '\r' || *c == '\n';
    }
    if (!needed)
        return End;
    // From the back, so that every character moves once.
    char* const quotedEnd = End + quotes + 2;
    char* to = quotedEnd;
    *--to = '"';
    for (const char* from = End; from != Start;) {
        *--to = *--from;
        if (*from == '"')
            *--to = '"';
    }
    *--to = '"';
    return quotedEnd;
}

TExportValueText::TExportValueText(const TExportSettings& Settings)
    : FDate(Settings.DateFormat, Settings.TimeTexts),
      FTime(Settings.TimeFormat, Settings.TimeTexts),
      FTimeStamp(Settings.DateFormat + " " + Settings.TimeFormat, Settings.TimeTexts),
      FDecSeparator(Settings.DecSeparator),
      FDelimiter(Settings.Delimiter)
{
}

std::size_t TExportValueText::MaxLength(const TFieldDefinition& Field) const
{
    // Every text may need quotes, with each character a quote doubled.
    return 2 * BareLength(Field) + 2;
}

std::size_t TExportValueText::BareLength(const TFieldDefinition& Field) const
{
    switch (Field.DataType) {
    case TypeChar: return Field.DataSize;
    case TypeDate: return FDate.MaxLength();
    case TypeTime: return FTime.MaxLength();
    case TypeTimestamp: return FTimeStamp.MaxLength();
    case TypeBytes:
    case TypeVarBytes: return std::max<std::size_t>(Field.DataSize, MaxNumberText);
    default: return MaxNumberText;
    }
}

bool TExportValueText::Append(const TFieldDefinition& Field, std::span<const std::uint8_t> Record, char*& Out) const
{
    if (Field.DataType == TypeBlob)
        return true;
    // The value is read where it stands: the record format checked when the
    // table was opened that every field's area lies inside the record.
    if (TRecordFormat::IsBlank(Field, Record))
        return true;
    char* const start = Out;
    if (!AppendValue(Field, Record.data() + Field.Offset + 1, Out))
        return false;
    // Character values come quoted already; any other text that holds the
    // delimiter, a quote or a line break (bytes, a date in a pattern of the
    // caller's) is quoted too, so that the file reads back field by field.
    if (Field.DataType != TypeChar)
        Out = QuoteWhereNeeded(start, Out, FDelimiter);
    return true;
}

// A day number that gives no date is remembered too. The initial state, day 0 with no date,
// answers for day 0 without a conversion.
std::optional<TDateParts> TExportValueText::Date(std::int32_t DayNumber) const
{
    if (DayNumber != FLastDayNumber) {
        FLastDate = DateFromDayNumber(DayNumber);
        FLastDayNumber = DayNumber;
    }
    return FLastDate;
}

char* TExportValueText::PutNumberText(const std::string& Text, char* Out) const
{
    // Number texts arrive with a point; with a comma as separator 1.5 is written as 1,5.
    for (const char c : Text)
        *Out++ = c == '.' ? FDecSeparator : c;
    return Out;
}

bool TExportValueText::AppendValue(const TFieldDefinition& Field, const std::uint8_t* Value, char*& Out) const
{
    switch (Field.DataType) {
    case TypeChar:
        if (Field.SubType == SubTypeWideChar) {
            const std::string text = NarrowText(Value, Field.DataSize);
            Out = PutQuoted(text.data(), text.size(), Out);
        } else {
            Out = PutQuoted(reinterpret_cast<const char*>(Value), Field.DataSize, Out);
        }
        return true;
    case TypeDate: {
        const auto date = Date(GetI32(Value));
        if (date)
            Out = FDate.Format(*date, {}, Out);
        return date.has_value();
    }
    case TypeTime: {
        const auto time = TimeFromMs(GetI32(Value));
        if (time)
            Out = FTime.Format({}, *time, Out);
        return time.has_value();
    }
    case TypeTimestamp: {
        const auto stored = StoredFromTimeStamp(GetDouble(Value));
        const auto date = stored ? Date(stored->DayNumber) : std::nullopt;
        const auto time = stored ? TimeFromMs(stored->Ms) : std::nullopt;
        if (!date || !time)
            return false;
        Out = FTimeStamp.Format(*date, *time, Out);
        return true;
    }
    case TypeBoolean: Out = PutText(BooleanToText(GetU16(Value) != 0), Out); return true;
    case TypeSmallInt: Out = PutInteger(GetI16(Value), Out); return true;
    case TypeWord: Out = PutInteger(GetU16(Value), Out); return true;
    case TypeInteger: Out = PutInteger(GetI32(Value), Out); return true;
    case TypeLargeInt: Out = PutInteger(GetI64(Value), Out); return true;
    case TypeFloat: {
        const double number = GetDouble(Value);
        if (!std::isfinite(number))
            return false;
        char* const start = Out;
        Out = PutDoubleText(number, Out);
        std::replace(start, Out, '.', FDecSeparator);
        return true;
    }
    case TypeDecimal: {
        std::int64_t tenThousandths = 0;
        if (!DecodeDecimal(std::span<const std::uint8_t, DecimalDataSize>(Value, DecimalDataSize), tenThousandths))
            return false;
        Out = PutNumberText(CurrencyToText(tenThousandths), Out);
        return true;
    }
    case TypeBytes: Out = PutText(UpToZero(Value, std::min<std::size_t>(Field.DataSize, MaxBytesText)), Out); return true;
    case TypeVarBytes: {
        // A VARBYTES(1) area cannot even hold its count.
        if (Field.DataSize < 2)
            return false;
        const std::size_t used = GetU16(Value);
        if (used > Field.DataSize - 2u)
            return false;
        Out = PutText(UpToZero(Value + 2, std::min(used, MaxBytesText)), Out);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace cairn
