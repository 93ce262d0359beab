// Default values and constraint checks of TRecordFormat.

#include <array>
#include <cstdio>
#include <random>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/DecimalCodec.h"
#include "db/engine/data/FieldLiterals.h"
#include "db/engine/data/LiteralText.h"
#include "db/engine/data/RecordFormat.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::CompareBytes;
using harrowmark::platform::SameTextNoCase;

namespace {

// A random (version 4) GUID in its registry text form, 38 characters.
std::string NewGuidText()
{
    // One generator per thread, seeded once, so parallel callers need no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) PutU64(bytes.data() + i, generator());
    // The upper half of byte 6 becomes the version and the top two bits of byte 8 the variant, the
    // rest stays random: AB turns into 4B, FF into BF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// 8-bit text widened to UTF-16LE code units.
std::vector<std::uint8_t> WideBytes(std::string_view text)
{
    // Each byte becomes the low half of a unit, so "A" gives 41 00. No terminator is added, since
    // PutWideCharacter clears the area first.
    std::vector<std::uint8_t> wide;
    for (const char c : text) {
        wide.push_back(static_cast<std::uint8_t>(c));
        wide.push_back(0);
    }
    return wide;
}

// The size must be the number of bytes that put writes, as the buffer is allocated to exactly
// that.
template <class T>
std::vector<std::uint8_t> LittleEndian(T value, void (*put)(std::uint8_t*, T), std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    put(bytes.data(), value);
    return bytes;
}

std::vector<std::uint8_t> VarBytes(std::string_view text, std::uint16_t dataSize)
{
    // Two bytes of the area belong to the count. With a dataSize of 10, a text of 12 characters is
    // cut to 8 and the count says 8. A shorter text is returned unpadded, and PutField zeroes the
    // remainder.
    const std::size_t used = std::min<std::size_t>(text.size(), dataSize >= 2 ? dataSize - 2u : 0);
    std::vector<std::uint8_t> bytes(2 + used);
    PutU16(bytes.data(), static_cast<std::uint16_t>(used));
    std::copy_n(text.begin(), used, bytes.begin() + 2);
    return bytes;
}

template <class T>
int Order(T a, T b)
{
    // Comparing instead of subtracting cannot overflow, and it serves integers and doubles alike.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::vector<std::uint8_t> TRecordFormat::DefaultValue(const TFieldDefinition& field) const
{
    const std::string& text = field.Default;
    switch (field.DataType) {
    case TypeChar:
        if (field.SubType == SubTypeWideChar) return WideBytes(text);
        return Bytes(SameTextNoCase(text, "CURRENT_GUID") ? NewGuidText() : text);
    case TypeDate:
        return LittleEndian<std::int32_t>(DayNumberFromText(text, FNow()), PutI32, 4);
    case TypeTime:
        return LittleEndian<std::int32_t>(MsFromText(text, FNow()), PutI32, 4);
    case TypeTimestamp:
        return LittleEndian<double>(TimeStampFromText(text, FNow()), PutDouble, 8);
    case TypeBoolean:
        return LittleEndian<std::uint16_t>(TextToBoolean(text) ? 1 : 0, PutU16, 2);
    case TypeSmallInt:
    case TypeWord:
        return LittleEndian<std::uint16_t>(static_cast<std::uint16_t>(TextToInteger(text)), PutU16, 2);
    case TypeInteger:
        return LittleEndian<std::int32_t>(static_cast<std::int32_t>(TextToInteger(text)), PutI32, 4);
    case TypeLargeInt:
        return LittleEndian<std::int64_t>(TextToInteger(text), PutI64, 8);
    case TypeFloat:
        return LittleEndian<double>(TextToFloat(text), PutDouble, 8);
    case TypeDecimal: {
        std::vector<std::uint8_t> bytes(DecimalDataSize);
        EncodeDecimal(TextToCurrency(text), field.Decimals, std::span<std::uint8_t, 34>(bytes.data(), 34));
        return bytes;
    }
    case TypeVarBytes:
        return VarBytes(text, field.DataSize);
    default:
        return Bytes(text);
    }
}

void TRecordFormat::InitRecord(std::span<std::uint8_t> record) const
{
    // Clearing comes first, so every field without a default ends up null. An auto-increment field
    // left null here is what SetAutoIncFields later fills.
    ClearRecord(record);
    if (!FHasDefaultValues) return;
    for (const TFieldDefinition& field : FFields) {
        if (field.ExpressionField || field.Default.empty() || field.DataType == TypeBlob) continue;
        // Going through PutField applies the field's case rule, cuts and trims the text and sets
        // the null indicator. A default that trims to nothing therefore leaves a character field
        // null.
        PutField(field.FieldNum, record, DefaultValue(field));
    }
}

// Returns a negative number, zero or a positive number as the stored value is below, equal to or
// above the text, read by the field's type. It does not look at the null indicator, so the caller
// has to decide what a null means.
int TRecordFormat::CompareWithText(const TFieldDefinition& field, std::span<const std::uint8_t> record,
                                   const std::string& text) const
{
    const std::uint8_t* area = record.data() + field.Offset + 1;
    switch (field.DataType) {
    case TypeChar:
        if (field.SubType == SubTypeWideChar) {
            std::u16string value, limit;
            // The text ends at a zero unit or at the last whole unit: a DataSize of 21 gives at
            // most 10 units, and the odd byte is never read as half of one.
            for (std::size_t i = 0; i + 1 < field.DataSize && GetU16(area + i) != 0; i += 2) value += static_cast<char16_t>(GetU16(area + i));
            for (const char c : text) limit += static_cast<char16_t>(static_cast<std::uint8_t>(c));
            return value.compare(limit);
        } else {
            std::size_t length = 0;
            while (length < field.DataSize && area[length] != 0) ++length;
            return FCharMap.Compare(std::string_view(reinterpret_cast<const char*>(area), length), text);
        }
    case TypeDate:
        return Order(GetI32(area), DayNumberFromText(text, FNow()));
    case TypeTime:
        return Order(GetI32(area), MsFromText(text, FNow()));
    case TypeTimestamp:
        return Order(GetDouble(area), TimeStampFromText(text, FNow()));
    case TypeBoolean:
        return Order<int>(GetU16(area) != 0, TextToBoolean(text));
    case TypeSmallInt:
        // Both sides are widened to 64 bits, so a limit outside the field's own range is not cut
        // to fit. The bytes FF FF count as -1 here, but as 65535 for a WORD below.
        return Order<std::int64_t>(GetI16(area), TextToInteger(text));
    case TypeWord:
        return Order<std::int64_t>(GetU16(area), TextToInteger(text));
    case TypeInteger:
        return Order<std::int64_t>(GetI32(area), TextToInteger(text));
    case TypeLargeInt:
        return Order<std::int64_t>(GetI64(area), TextToInteger(text));
    case TypeFloat:
        return Order(GetDouble(area), TextToFloat(text));
    case TypeDecimal: {
        std::int64_t value = 0;
        // Stored bytes that do not decode have no place in the order, so the check stops with an
        // exception instead of comparing a zero.
        if (!DecodeDecimal(std::span<const std::uint8_t, 34>(area, 34), value))
            throw EConvertError("Invalid decimal value in the field " + field.FieldName);
        return Order(value, TextToCurrency(text));
    }
    case TypeVarBytes: {
        // The count comes from the record and is capped at what the area can hold: with a DataSize
        // of 10, a stored count of 500 reads 8 bytes.
        const std::size_t used = std::min<std::size_t>(GetU16(area), field.DataSize >= 2 ? field.DataSize - 2u : 0);
        return CompareBytes(std::string_view(reinterpret_cast<const char*>(area + 2), used), text);
    }
    default:
        return CompareBytes(std::string_view(reinterpret_cast<const char*>(area), field.DataSize), text);
    }
}

void TRecordFormat::CheckRecordValidity(std::span<const std::uint8_t> record) const
{
    if (!FHasValidityChecks) return;
    for (const TFieldDefinition& field : FFields) {
        // Calculated fields and fields without any constraint are passed over. For the others the
        // required flag is tested before the limits, so a missing value is reported as missing and
        // not as too small.
        if (field.ExpressionField || (!field.Required && field.Minimum.empty() && field.Maximum.empty())) continue;
        const bool isNull = record[field.Offset] == 0;
        if (field.Required && isNull) RaiseFieldError(CAIRN_REQDERR, field);
        // A null has no value to hold against a limit, except in character fields, where null and
        // empty text are the same. Those are compared as empty text, so a null can break a minimum
        // even when the field is not required.
        if (isNull && field.DataType != TypeChar) continue;
        if (!field.Minimum.empty() && CompareWithText(field, record, field.Minimum) < 0)
            RaiseFieldError(CAIRN_MINVALERR, field);
        if (!field.Maximum.empty() && CompareWithText(field, record, field.Maximum) > 0)
            RaiseFieldError(CAIRN_MAXVALERR, field);
    }
}

}  // namespace cairn
