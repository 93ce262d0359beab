/*
 * Carries the bytes of a field value over to another field definition, trying the most direct
 * route first. ConvertFieldValue copies equal storage, then converts character to character,
 * number to whole number and timestamp to date or time directly. What remains is written out by
 * ExactText or ValueText and parsed by TextValue for the new type. Helpers report a value they
 * cannot represent as an empty optional, which ends as Lost; the text parsers may also throw
 * EConvertError, caught around the one TextValue call. No state is kept between calls.
 */
#include "db/engine/data/ValueConversion.h"

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/DecimalCodec.h"
#include "db/engine/data/LiteralText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace cairn {

namespace {

using TValue = std::vector<std::uint8_t>;

// True for 8-bit text only. The std::string routes carry single bytes, so wide text goes through
// CharUnits and CharValue instead.
bool IsPlainText(const TFieldDefinition& Field)
{
    return Field.DataType == TypeChar && Field.SubType != SubTypeWideChar;
}

// The literal text of a value; nothing for storage that has none.
std::optional<std::string> ValueText(const TFieldDefinition& Field, std::span<const std::uint8_t> Value)
{
    const std::uint8_t* p = Value.data();
    switch (Field.DataType) {
    case TypeChar:
        if (!IsPlainText(Field)) return std::nullopt;
        // Ends at the first zero byte or, when the text fills the whole area, at the end of the
        // area.
        return std::string(Value.begin(), std::find(Value.begin(), Value.end(), 0));
    case TypeBoolean: return BooleanToText(GetU16(p) != 0);
    case TypeSmallInt: return std::to_string(GetI16(p));
    case TypeWord: return std::to_string(GetU16(p));
    case TypeInteger: return std::to_string(GetI32(p));
    case TypeLargeInt: return std::to_string(GetI64(p));
    case TypeFloat: return FloatToText(GetDouble(p));
    case TypeDecimal: {
        std::int64_t units = 0;
        if (!DecodeDecimal(Value.first<DecimalDataSize>(), units)) return std::nullopt;
        return CurrencyToText(units);
    }
    case TypeDate:
        if (const auto date = DateFromDayNumber(GetI32(p))) return DateToText(*date);
        return std::nullopt;
    case TypeTime:
        if (const auto time = TimeFromMs(GetI32(p))) return TimeToText(*time, true);
        return std::nullopt;
    case TypeTimestamp:
        if (const auto stored = StoredFromTimeStamp(GetDouble(p)))
            return DateTimeToText(DateTimeFromStored(*stored), true);
        return std::nullopt;
    default: return std::nullopt;
    }
}

// Narrows only a number that fits: 40000 passes for uint16_t but gives nothing for int16_t, whose
// maximum is 32767. T's own limits must fit in int64_t, or the comparisons would change their
// meaning.
template <class T>
std::optional<T> InRange(std::int64_t Number)
{
    if (Number < std::numeric_limits<T>::min() || Number > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(Number);
}

// A value area for the field from a literal text; EConvertError or nothing
// when the text is no value of the type.
std::optional<TValue> TextValue(const TFieldDefinition& Field, const std::string& Text)
{
    // Zero-filled so that a text shorter than the area is followed by the zero at which readers
    // stop.
    TValue out(Field.DataSize, 0);
    std::uint8_t* p = out.data();
    switch (Field.DataType) {
    case TypeChar:
        // A text that is too long is refused here, not cut as in CharValue: the integer 12345 in a
        // field of length 3 would otherwise turn into 123, a different number. A zero inside the
        // text is refused because readers would stop there and lose the rest.
        if (!IsPlainText(Field) || Text.size() > Field.Length || Text.find('\0') != std::string::npos)
            return std::nullopt;
        std::copy(Text.begin(), Text.end(), out.begin());
        return out;
    case TypeBoolean: PutU16(p, TextToBoolean(Text) ? 1 : 0); return out;
    case TypeSmallInt:
        if (const auto v = InRange<std::int16_t>(TextToInteger(Text))) {
            PutI16(p, *v);
            return out;
        }
        return std::nullopt;
    case TypeWord:
        if (const auto v = InRange<std::uint16_t>(TextToInteger(Text))) {
            PutU16(p, *v);
            return out;
        }
        return std::nullopt;
    case TypeInteger:
        if (const auto v = InRange<std::int32_t>(TextToInteger(Text))) {
            PutI32(p, *v);
            return out;
        }
        return std::nullopt;
    case TypeLargeInt: PutI64(p, TextToInteger(Text)); return out;
    case TypeFloat: {
        const double v = TextToFloat(Text);
        // An infinity or NaN that comes out of the parser counts as no value, so it ends as Lost.
        if (!std::isfinite(v)) return std::nullopt;
        PutDouble(p, v);
        return out;
    }
    case TypeDecimal: EncodeDecimal(TextToCurrency(Text), Field.Decimals, std::span<std::uint8_t, DecimalDataSize>(p, DecimalDataSize)); return out;
    case TypeDate: PutI32(p, DayNumberFromDate(TextToDate(Text))); return out;
    case TypeTime: PutI32(p, MsFromTime(TextToTime(Text))); return out;
    case TypeTimestamp: PutDouble(p, TimeStampFromDateTime(TextToDateTime(Text))); return out;
    default: return std::nullopt;
    }
}

bool IsWide(const TFieldDefinition& Field) { return Field.SubType == SubTypeWideChar; }

// The characters of a character value: bytes of 8-bit text, UTF-16 code
// units of a wide one, up to the terminating zero.
std::vector<std::uint16_t> CharUnits(const TFieldDefinition& Field, std::span<const std::uint8_t> Value)
{
    std::vector<std::uint16_t> units;
    if (IsWide(Field)) {
        // The two bytes are tested together, so a unit such as 0x0100, with one zero byte, does
        // not end the text. The bound i + 1 leaves out an odd last byte.
        for (std::size_t i = 0; i + 1 < Value.size() && (Value[i] | Value[i + 1]) != 0; i += 2)
            units.push_back(GetU16(Value.data() + i));
    } else {
        for (std::size_t i = 0; i < Value.size() && Value[i] != 0; ++i) units.push_back(Value[i]);
    }
    return units;
}

// Characters into a character field of either width, cut to its length;
// lost when one has no 8-bit form (8-bit text is ISO-8859-1).
TConvertedValue CharValue(const TFieldDefinition& Field, std::vector<std::uint16_t> Units)
{
    TConvertedValue out{TConversionResult::Kept, TValue(Field.DataSize, 0)};
    // The cut comes before the 8-bit test below, so a character that falls off the end cannot make
    // the value Lost: four characters, the last without an 8-bit form, into length 3 give Cut.
    if (Units.size() > Field.Length) {
        Units.resize(Field.Length);
        out.Result = TConversionResult::Cut;
    }
    for (std::size_t i = 0; i < Units.size(); ++i) {
        if (IsWide(Field)) {
            PutU16(out.Value.data() + 2 * i, Units[i]);
        } else {
            // The first 256 Unicode code points are those of ISO-8859-1, so a plain narrowing is
            // the whole conversion. One larger unit discards the complete value, including the
            // characters already written to out.
            if (Units[i] > 0xFF) return {};
            out.Value[i] = static_cast<std::uint8_t>(Units[i]);
        }
    }
    return out;
}

bool IsWholeNumberType(std::uint8_t Type)
{
    return Type == TypeSmallInt || Type == TypeWord || Type == TypeInteger || Type == TypeLargeInt;
}

bool IsNumberType(std::uint8_t Type)
{
    return IsWholeNumberType(Type) || Type == TypeFloat || Type == TypeDecimal;
}

// A number value rounded half away from zero to a whole number; nothing for
// values beyond 64 bits, not a number, or damaged.
std::optional<std::int64_t> WholeNumber(const TFieldDefinition& Field, std::span<const std::uint8_t> Value)
{
    const std::uint8_t* p = Value.data();
    switch (Field.DataType) {
    case TypeSmallInt: return GetI16(p);
    case TypeWord: return GetU16(p);
    case TypeInteger: return GetI32(p);
    case TypeLargeInt: return GetI64(p);
    case TypeFloat: {
        // 2^63 is the first double beyond the range.
        const double rounded = std::round(GetDouble(p));
        // The negated form also refuses NaN, for which both comparisons are false. The lower bound
        // is inclusive because -2^63 is a valid 64-bit integer. The test has to come before the
        // cast, which is undefined for a double out of range.
        if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) return std::nullopt;
        return static_cast<std::int64_t>(rounded);
    }
    case TypeDecimal: {
        std::int64_t units = 0;
        if (!DecodeDecimal(Value.first<DecimalDataSize>(), units)) return std::nullopt;
        // units counts ten-thousandths. Division truncates toward zero and the remainder keeps the
        // sign: 25000 splits into 2 and 5000 and gives 3, -25000 into -2 and -5000 and gives -3,
        // while 24999 stays 2.
        const std::int64_t whole = units / 10000;
        const std::int64_t rest = units % 10000;
        return whole + (rest >= 5000 ? 1 : rest <= -5000 ? -1
                                                         : 0);
    }
    default: return std::nullopt;
    }
}

// Checks the range after rounding, so a number can still be refused here: the float 32767.5 rounds
// to 32768, one more than a small integer holds.
std::optional<TValue> WholeNumberValue(const TFieldDefinition& Field, std::int64_t Number)
{
    TValue out(Field.DataSize, 0);
    std::uint8_t* p = out.data();
    switch (Field.DataType) {
    case TypeSmallInt:
        if (const auto v = InRange<std::int16_t>(Number)) {
            PutI16(p, *v);
            return out;
        }
        return std::nullopt;
    case TypeWord:
        if (const auto v = InRange<std::uint16_t>(Number)) {
            PutU16(p, *v);
            return out;
        }
        return std::nullopt;
    case TypeInteger:
        if (const auto v = InRange<std::int32_t>(Number)) {
            PutI32(p, *v);
            return out;
        }
        return std::nullopt;
    case TypeLargeInt: PutI64(p, Number); return out;
    default: return std::nullopt;
    }
}

// The date or the time of day of a timestamp, for a DATE or TIME field.
std::optional<TValue> TimeStampPart(std::span<const std::uint8_t> Value, const TFieldDefinition& To)
{
    const auto stored = StoredFromTimeStamp(GetDouble(Value.data()));
    if (!stored) return std::nullopt;
    const bool date = To.DataType == TypeDate;
    // Only the half that is asked for is checked. The other half is dropped, and the result still
    // counts as Kept.
    if (date ? !DateFromDayNumber(stored->DayNumber) : !TimeFromMs(stored->Ms)) return std::nullopt;
    TValue out(To.DataSize, 0);
    PutI32(out.data(), date ? stored->DayNumber : stored->Ms);
    return out;
}

// HH:MM[:SS[.mmm]]: the literal form, with the milliseconds in three digits
// so that the text reads back as the same time.
std::string FullTimeText(const TTimeParts& Time)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, "%02d:%02d", Time.Hour, Time.Minute);
    // Milliseconds bring the seconds with them even when these are zero, since the fraction has to
    // follow a seconds part: 12:30 with 5 ms becomes 12:30:00.005, while 12:30 exactly stays
    // 12:30.
    if (Time.Second != 0 || Time.Millisecond != 0)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ":%02d", Time.Second);
    if (Time.Millisecond != 0)
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%03d", Time.Millisecond);
    return text;
}

// The text of a value for a character field where the literal text would
// not read back as the same value; nothing where it does.
std::optional<std::string> ExactText(const TFieldDefinition& Field, std::span<const std::uint8_t> Value)
{
    const std::uint8_t* p = Value.data();
    switch (Field.DataType) {
    case TypeTime:
        if (const auto time = TimeFromMs(GetI32(p))) return FullTimeText(*time);
        return std::nullopt;
    case TypeTimestamp: {
        const auto stored = StoredFromTimeStamp(GetDouble(p));
        if (!stored) return std::nullopt;
        const auto date = DateFromDayNumber(stored->DayNumber);
        const auto time = TimeFromMs(stored->Ms);
        if (!date || !time) return std::nullopt;
        return DateToText(*date) + " " + FullTimeText(*time);
    }
    case TypeFloat: {
        char text[64];
        const auto [end, ec] = std::to_chars(text, text + sizeof text, GetDouble(p));
        if (ec != std::errc()) return std::nullopt;
        std::string result(text, end);
        // to_chars writes a small exponent letter, so 1e+30 becomes 1E+30.
        std::replace(result.begin(), result.end(), 'e', 'E');
        return result;
    }
    // Nothing here is no failure: ConvertFieldValue then takes the literal text from ValueText.
    default: return std::nullopt;
    }
}

TConvertedValue Kept(std::optional<TValue> Value)
{
    if (!Value) return {};
    return {TConversionResult::Kept, std::move(*Value)};
}

}  // namespace

// Length is not compared, so definitions that differ only there share their storage as long as
// DataSize agrees. SubType keeps 8-bit and wide text apart even at equal DataSize.
bool SameStorage(const TFieldDefinition& From, const TFieldDefinition& To)
{
    return From.DataType == To.DataType && From.SubType == To.SubType && From.DataSize == To.DataSize &&
           From.Decimals == To.Decimals;
}

// The order of the tests matters. The copy comes first because BLOB and byte values have no text
// and would be Lost on the later routes. A float 2.5 for an integer field reaches the number
// route, where WholeNumber gives 3 and WholeNumberValue stores it; for a decimal field it goes
// through text instead.
TConvertedValue ConvertFieldValue(const TFieldDefinition& From, std::span<const std::uint8_t> Value,
                                  const TFieldDefinition& To)
{
    // An auto-increment and a plain integer share their storage.
    if (SameStorage(From, To) || (From.DataType == TypeInteger && To.DataType == TypeInteger))
        return Kept(TValue(Value.begin(), Value.begin() + std::min<std::size_t>(Value.size(), To.DataSize)));
    // Pairs of character fields end here, so the text route below meets a character field on one
    // side at most. If that side is wide, ValueText or TextValue gives nothing and the value is
    // Lost.
    if (From.DataType == TypeChar && To.DataType == TypeChar) return CharValue(To, CharUnits(From, Value));
    if (IsNumberType(From.DataType) && IsWholeNumberType(To.DataType)) {
        const auto number = WholeNumber(From, Value);
        return number ? Kept(WholeNumberValue(To, *number)) : TConvertedValue{};
    }
    if (From.DataType == TypeTimestamp && (To.DataType == TypeDate || To.DataType == TypeTime))
        return Kept(TimeStampPart(Value, To));
    // The exact form is asked for only where the text itself is the result. For other targets the
    // literal text is just a step on the way to the parser.
    std::optional<std::string> text = To.DataType == TypeChar ? ExactText(From, Value) : std::nullopt;
    if (!text) text = ValueText(From, Value);
    if (!text) return {};
    try {
        return Kept(TextValue(To, *text));
    } catch (const EConvertError&) {
        // Text that does not parse, such as letters for an integer field, costs this one value and
        // does not reach the caller as an error. Other exceptions pass through.
        return {};
    }
}

}  // namespace cairn
