/*
 * Converts one value area from a field definition to another, by the first of three routes that
 * applies: a byte copy, a character copy where wide text takes part, or a literal text written
 * from the old type and parsed as the new one. An empty result means that the value cannot be
 * carried over; nothing is cut short or clamped to fit. Null fields are the caller's to handle,
 * since only the value area arrives here and a zeroed integer area would convert as the number 0.
 */
#include "db/engine/data/ValueConversion.h"

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/DecimalCodec.h"
#include "db/engine/data/LiteralText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace cairn {

namespace {

using TValue = std::vector<std::uint8_t>;

bool IsPlainText(const TFieldDefinition& Field)
{
    return Field.DataType == TypeChar && Field.SubType != SubTypeWideChar;
}

// The literal text of a value; nothing for storage that has none.
std::optional<std::string> ValueText(const TFieldDefinition& Field, std::span<const std::uint8_t> Value)
{
    // The numeric getters below read straight from p, so Value must hold the whole value area of
    // the type.
    const std::uint8_t* p = Value.data();
    switch (Field.DataType) {
    case TypeChar:
        if (!IsPlainText(Field)) return std::nullopt;
        // Text that fills its area has no terminating zero; find then gives the end and the whole
        // area is taken.
        return std::string(Value.begin(), std::find(Value.begin(), Value.end(), 0));
    case TypeBoolean: return BooleanToText(GetU16(p) != 0);
    case TypeSmallInt: return std::to_string(GetI16(p));
    case TypeWord: return std::to_string(GetU16(p));
    case TypeInteger: return std::to_string(GetI32(p));
    case TypeLargeInt: return std::to_string(GetI64(p));
    case TypeFloat: return FloatToText(GetDouble(p));
    case TypeDecimal: {
        std::int64_t units = 0;
        // Stored bytes that do not decode, here or as a date, time or timestamp below, give no
        // text, and so the conversion as a whole gives nothing.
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

template <class T>
std::optional<T> InRange(std::int64_t Number)
{
    // The test is made on the 64-bit number before the cast, which would otherwise drop high bits:
    // 70000 as a 16-bit value would become 4464. 40000 passes for TypeWord but not for
    // TypeSmallInt, whose largest value is 32767.
    if (Number < std::numeric_limits<T>::min() || Number > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(Number);
}

// A value area for the field from a literal text; EConvertError or nothing
// when the text is no value of the type.
std::optional<TValue> TextValue(const TFieldDefinition& Field, const std::string& Text)
{
    // The area starts zeroed, so a text shorter than the field is followed by zeros, where readers
    // stop.
    TValue out(Field.DataSize, 0);
    std::uint8_t* p = out.data();
    switch (Field.DataType) {
    case TypeChar:
        // Text longer than the field is refused, not truncated: 'abc' does not go into a field of
        // Length 2. A zero inside the text is refused because reading the value back would end
        // there.
        if (!IsPlainText(Field) || Text.size() > Field.Length || Text.find('\0') != std::string::npos)
            return std::nullopt;
        std::copy(Text.begin(), Text.end(), out.begin());
        return out;
    case TypeBoolean: PutU16(p, TextToBoolean(Text) ? 1 : 0); return out;
    case TypeSmallInt:
        if (const auto v = InRange<std::int16_t>(TextToInteger(Text))) { PutI16(p, *v); return out; }
        return std::nullopt;
    case TypeWord:
        if (const auto v = InRange<std::uint16_t>(TextToInteger(Text))) { PutU16(p, *v); return out; }
        return std::nullopt;
    case TypeInteger:
        if (const auto v = InRange<std::int32_t>(TextToInteger(Text))) { PutI32(p, *v); return out; }
        return std::nullopt;
    case TypeLargeInt: PutI64(p, TextToInteger(Text)); return out;
    case TypeFloat: {
        const double v = TextToFloat(Text);
        // An infinity or a NaN is not stored, even if the text parses as one.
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

// Looks at SubType alone, so it means something only for a field already known to be TypeChar.
bool IsWide(const TFieldDefinition& Field) { return Field.SubType == SubTypeWideChar; }

// The characters of a character value: bytes of 8-bit text, UTF-16 code
// units of a wide one, up to the terminating zero.
std::vector<std::uint16_t> CharUnits(const TFieldDefinition& Field, std::span<const std::uint8_t> Value)
{
    std::vector<std::uint16_t> units;
    if (IsWide(Field)) {
        // A unit ends the text only when both its bytes are zero, since plain letters have one
        // zero byte: 'A' is stored as 41 00 in hexadecimal. An odd byte at the end is ignored.
        for (std::size_t i = 0; i + 1 < Value.size() && (Value[i] | Value[i + 1]) != 0; i += 2)
            units.push_back(GetU16(Value.data() + i));
    } else {
        for (std::size_t i = 0; i < Value.size() && Value[i] != 0; ++i) units.push_back(Value[i]);
    }
    return units;
}

// Characters into a character field of either width; nothing when they are
// too many or one has no 8-bit form (8-bit text is ISO-8859-1).
std::optional<TValue> CharValue(const TFieldDefinition& Field, const std::vector<std::uint16_t>& Units)
{
    // Length counts characters, not bytes, so the same limit serves both widths. A character held
    // as a surrogate pair counts as two.
    if (Units.size() > Field.Length) return std::nullopt;
    TValue out(Field.DataSize, 0);
    for (std::size_t i = 0; i < Units.size(); ++i) {
        if (IsWide(Field)) {
            PutU16(out.data() + 2 * i, Units[i]);
        } else {
            // The first 256 UTF-16 codes match ISO-8859-1, so E9 is kept as one byte, while the
            // euro sign, 20AC, makes the whole value fail.
            if (Units[i] > 0xFF) return std::nullopt;
            out[i] = static_cast<std::uint8_t>(Units[i]);
        }
    }
    return out;
}

}  // namespace

bool SameStorage(const TFieldDefinition& From, const TFieldDefinition& To)
{
    // Decimals counts because decimals of different scale are encoded differently though their
    // size is the same; they have to go through the text. Two TypeInteger fields that differ in
    // SubType give false here, although ConvertFieldValue copies them.
    return From.DataType == To.DataType && From.SubType == To.SubType && From.DataSize == To.DataSize &&
           From.Decimals == To.Decimals;
}

// The byte copy has to be tried first: types without a literal text, such as BLOBs, can be carried
// over by no other route. Wide fields of different size take the character route, and two 8-bit
// ones the literal text.
std::optional<std::vector<std::uint8_t>> ConvertFieldValue(const TFieldDefinition& From,
                                                           std::span<const std::uint8_t> Value,
                                                           const TFieldDefinition& To)
{
    // An auto-increment and a plain integer share their storage.
    if (SameStorage(From, To) || (From.DataType == TypeInteger && To.DataType == TypeInteger))
        return TValue(Value.begin(), Value.begin() + std::min<std::size_t>(Value.size(), To.DataSize));
    // Between 8-bit and wide text the characters carry over as they are.
    if (From.DataType == TypeChar && To.DataType == TypeChar && (IsWide(From) || IsWide(To)))
        return CharValue(To, CharUnits(From, Value));
    const std::optional<std::string> text = ValueText(From, Value);
    if (!text) return std::nullopt;
    // Text that does not parse, such as 'abc' for an integer, is an expected outcome and gives
    // nothing. Other exceptions, such as a failed allocation, go on to the caller.
    try {
        return TextValue(To, *text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

}  // namespace cairn
