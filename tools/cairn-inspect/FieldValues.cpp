// Field values of a record as JSON values.

#include "InspectSections.h"

#include <cstdio>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/DecimalCodec.h"
#include "db/engine/data/LiteralText.h"
#include "platform/Latin1Text.h"

namespace cairn::inspect {

namespace {

// Pads each part to a fixed width, so 9:05:07 and 30 ms reads "09:05:07.030".
std::string TimeText(const TTimeParts& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.Hour, t.Minute, t.Second, t.Millisecond);
    return text;
}

// The day number and the milliseconds are converted separately, and one part out of range empties
// the whole text. Callers take the empty text as their sign to fall back, so a half-valid
// date-time is never shown as a bare date or time.
std::string StoredDateTimeText(const TStoredDateTime& stored)
{
    const auto date = DateFromDayNumber(stored.DayNumber);
    const auto time = TimeFromMs(stored.Ms);
    return date && time ? DateToText(*date) + " " + TimeText(*time) : std::string();
}

// UTF-16LE code units, up to the first zero unit, as UTF-8.
std::string WideText(const std::uint8_t* area, std::size_t units)
{
    // units counts 16-bit units, not bytes. Text that fills the area needs no terminator, because
    // the loop also ends at units.
    std::string utf8;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = GetU16(area + 2 * i);
        if (c == 0) break;
        // The low half is looked at only if it still lies inside the area. A high surrogate in the
        // last unit therefore goes on to the replacement below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = GetU16(area + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10)
                // + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes hold 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// The JSON type tells the reader which case applied: a string is a converted value, a number is
// the stored one that has no valid date or time.
void TextOrRaw(TJsonWriter& json, const std::string& text, std::int64_t raw)
{
    if (text.empty()) json.Integer(raw);  // out of range: show the stored number
    else json.String(text);
}

}  // namespace

std::string DateTimeText(TDateTime value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also gives the
    // empty text before any conversion is tried.
    if (!(value > -1e7 && value < 1e7)) return {};
    return StoredDateTimeText(StoredFromDateTime(value));
}

// indicator points at the byte in front of the value area; zero there means null. A BLOB field is
// exempt from that shortcut, so its block and signature are shown even when it is marked as not
// present.
void WriteFieldValue(TJsonWriter& json, const TFieldDefinition& field, const std::uint8_t* indicator)
{
    const std::uint8_t* area = indicator + 1;
    if (*indicator == 0 && field.DataType != TypeBlob) {
        json.Null();
        return;
    }
    switch (field.DataType) {
    case TypeChar: {
        // DataSize counts bytes, so half of it is the number of UTF-16 units.
        if (field.SubType == SubTypeWideChar) {
            json.StringUtf8(WideText(area, field.DataSize / 2u));
            break;
        }
        // Ends at the first zero byte or at DataSize, as a value of full width has no terminator.
        std::size_t length = 0;
        while (length < field.DataSize && area[length] != 0) ++length;
        json.String(std::string_view(reinterpret_cast<const char*>(area), length));
        break;
    }
    case TypeDate: {
        const auto date = DateFromDayNumber(GetI32(area));
        TextOrRaw(json, date ? DateToText(*date) : std::string(), GetI32(area));
        break;
    }
    case TypeTime: {
        const auto time = TimeFromMs(GetI32(area));
        TextOrRaw(json, time ? TimeText(*time) : std::string(), GetI32(area));
        break;
    }
    case TypeTimestamp: {
        // An unconvertible timestamp is shown as its stored double, which Real turns into null if
        // it is not finite.
        const auto stored = StoredFromTimeStamp(GetDouble(area));
        const std::string text = stored ? StoredDateTimeText(*stored) : std::string();
        if (text.empty()) json.Real(GetDouble(area));
        else json.String(text);
        break;
    }
    case TypeBlob:
        json.BeginObject();
        json.Key("present");
        json.Boolean(*indicator != 0);
        json.Key("block");
        json.Integer(GetI32(area));
        json.Key("signature");
        json.Integer(GetI32(area + 4));
        json.EndObject();
        break;
    case TypeBoolean:
        json.Boolean(GetU16(area) != 0);
        break;
    case TypeSmallInt:
        json.Integer(GetI16(area));
        break;
    case TypeWord:
        json.Integer(GetU16(area));
        break;
    case TypeInteger:
        json.Integer(GetI32(area));
        break;
    case TypeLargeInt:
        json.Integer(GetI64(area));
        break;
    case TypeFloat:
        json.Real(GetDouble(area));
        break;
    case TypeDecimal: {
        std::int64_t value = 0;
        // The decimal is written from its own text and not through a double, which could round it.
        // One that does not decode becomes null.
        if (DecodeDecimal(std::span<const std::uint8_t, 34>(area, 34), value)) json.RawNumber(CurrencyToText(value));
        else json.Null();
        break;
    }
    case TypeVarBytes: {
        // The first two bytes hold the used length, capped at the room behind them: with DataSize
        // 10, a stored length of 50 gives 8. A DataSize below 2 gives 0, which also keeps the
        // subtraction from wrapping.
        const std::size_t used = field.DataSize >= 2 ? std::min<std::size_t>(GetU16(area), field.DataSize - 2u) : 0;
        json.Hex(area + 2, used);
        break;
    }
    default:
        // A type without a case of its own is dumped over its whole width, so its bytes still
        // reach the output.
        json.Hex(area, field.DataSize);
        break;
    }
}

}  // namespace cairn::inspect
