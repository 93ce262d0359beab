/*
 * Converts between the raw bytes of a dataset's current record and the text, integers and dates
 * that callers use. A field holds no value itself: reads ask the dataset's GetFieldData for a
 * copy, and writes go to its SetFieldData. MakeField picks the class by column type, and the base
 * class raises for conversions that a class does not override. Null reads as empty text or zero,
 * so IsNull is needed to tell them apart.
 */
#include "db/components/Field.h"

#include "db/components/ComponentErrors.h"
#include "db/components/DataSet.h"
#include "db/engine/cairneng.h"
#include "platform/Platform.h"

#include <charconv>
#include <cstdio>
#include <algorithm>
#include <limits>
#include <memory>

namespace cairn {

using harrowmark::platform::Latin1ToUtf8;
using harrowmark::platform::Utf8ToLatin1;

// Def is copied but DataSet is kept by reference, so the dataset must outlive the field.
TField::TField(TDataSet& DataSet, const TFieldDef& Def, std::uint16_t DataSize)
    : FDataSet(DataSet), FDef(Def), FDataSize(DataSize)
{
}

std::optional<std::vector<std::uint8_t>> TField::Value() const
{
    std::vector<std::uint8_t> Bytes(FDataSize);
    if (!FDataSet.GetFieldData(*this, Bytes)) return std::nullopt;
    return Bytes;
}

void TField::SetValue(std::span<const std::uint8_t> Bytes)
{
    FDataSet.SetFieldData(*this, Bytes);
}

bool TField::IsNull() const
{
    // GetFieldData reports null only while copying, so the bytes land in a scratch buffer that is
    // thrown away.
    std::vector<std::uint8_t> Bytes(FDataSize);
    return !FDataSet.GetFieldData(*this, Bytes);
}

void TField::Clear()
{
    FDataSet.SetFieldData(*this, std::nullopt);
}

void TField::AccessError(const char* TypeName) const
{
    throw EDatabaseError(FormatText(FormatText(SFieldAccessError, FieldName()).c_str(), TypeName));
}

std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
std::int32_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(std::int32_t) { AccessError("Integer"); }

// --- strings -------------------------------------------------------------------

std::string TStringField::AsString() const
{
    const auto Bytes = Value();
    if (!Bytes) return {};
    const auto End = std::find(Bytes->begin(), Bytes->end(), 0);
    return Latin1ToUtf8(std::string(Bytes->begin(), End));
}

void TStringField::SetAsString(const std::string& Text)
{
    std::string Latin1 = Utf8ToLatin1(Text);
    // Cut after the conversion, when one byte is one character: with Size 5, "Zürich" is 7 bytes
    // in UTF-8 and 6 in ISO-8859-1, and is stored as "Züric".
    if (Latin1.size() > Size()) Latin1.resize(Size());
    if (Latin1.empty()) {
        Clear();
        return;
    }
    SetValue({reinterpret_cast<const std::uint8_t*>(Latin1.data()), Latin1.size()});
}

std::int32_t TStringField::AsInteger() const
{
    const std::string Text = AsString();
    if (Text.empty()) return 0;
    std::int32_t Result = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Result);
    // The whole text must be one number in range: "12a" stops at the letter and raises, as do "
    // 12", "+12" and "3000000000".
    if (Error != std::errc{} || End != Text.data() + Text.size()) DatabaseError(SInvalidIntegerValue, Text);
    return Result;
}

void TStringField::SetAsInteger(std::int32_t Value)
{
    SetAsString(std::to_string(Value));
}

// --- integers ------------------------------------------------------------------

namespace {

struct TIntegerRange {
    std::int64_t Minimum, Maximum;
};

// The 64-bit bounds let one comparison serve every integer type; ftInteger and ftAutoInc take the
// default, the 32-bit range.
TIntegerRange RangeOf(TFieldType Type)
{
    switch (Type) {
    case TFieldType::ftSmallint: return {-32768, 32767};
    case TFieldType::ftWord: return {0, 65535};
    case TFieldType::ftLargeint:
        return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    default: return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    }
}

}  // namespace

std::int64_t TIntegerField::Read() const
{
    const auto Bytes = Value();
    if (!Bytes) return 0;
    switch (DataType()) {
    // The cast restores the sign: hex FFFF reads as -1 here but as 65535 for ftWord.
    case TFieldType::ftSmallint: return static_cast<std::int16_t>(GetU16(Bytes->data()));
    case TFieldType::ftWord: return GetU16(Bytes->data());
    case TFieldType::ftLargeint: return static_cast<std::int64_t>(GetU64(Bytes->data()));
    default: return GetI32(Bytes->data());
    }
}

std::string TIntegerField::AsString() const
{
    // Read gives 0 for null, so null is tested separately to keep it from showing as "0".
    return IsNull() ? std::string() : std::to_string(Read());
}

void TIntegerField::SetAsString(const std::string& Text)
{
    if (Text.empty()) {
        Clear();
        return;
    }
    std::int32_t Result = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Result);
    if (Error != std::errc{} || End != Text.data() + Text.size()) DatabaseError(SInvalidIntegerValue, Text);
    SetAsInteger(Result);
}

std::int32_t TIntegerField::AsInteger() const
{
    const std::int64_t Result = Read();
    // Only ftLargeint can exceed 32 bits: 3000000000 raises here rather than being cut by the
    // cast.
    if (Result < std::numeric_limits<std::int32_t>::min() || Result > std::numeric_limits<std::int32_t>::max())
        AccessError("Integer");
    return static_cast<std::int32_t>(Result);
}

void TIntegerField::SetAsInteger(std::int32_t Value)
{
    const TIntegerRange Range = RangeOf(DataType());
    if (Value < Range.Minimum || Value > Range.Maximum) {
        throw EDatabaseError(FormatText(FormatText(SFieldRangeError, std::to_string(Value)).c_str(), FieldName()));
    }
    std::uint8_t Bytes[8] = {};
    // The value is widened with its sign and the first DataSize bytes are stored, which relies on
    // PutU64 writing the low byte first: -2 as ftSmallint goes out as FE FF.
    PutU64(Bytes, static_cast<std::uint64_t>(static_cast<std::int64_t>(Value)));
    SetValue({Bytes, DataSize()});
}

// --- dates and times -------------------------------------------------------------

double TDateTimeField::AsDateTime() const
{
    const auto Bytes = Value();
    if (!Bytes) return 0;
    TStoredDateTime Stored;
    if (DataType() == TFieldType::ftDateTime) {
        // A timestamp that cannot be converted falls back to a default TStoredDateTime instead of
        // raising.
        Stored = StoredFromTimeStamp(GetDouble(Bytes->data())).value_or(TStoredDateTime{});
    } else if (DataType() == TFieldType::ftDate) {
        Stored.DayNumber = GetI32(Bytes->data());
    } else {
        // The column has no day of its own, so a fixed one is paired with the milliseconds.
        Stored.DayNumber = 693594;
        Stored.Ms = GetI32(Bytes->data());
    }
    return DateTimeFromStored(Stored);
}

std::string TDateTimeField::AsString() const
{
    const auto Bytes = Value();
    if (!Bytes) return {};
    // Going through AsDateTime and back gives the three column types one path to a day number and
    // milliseconds; the text drops fractions of a second.
    const TStoredDateTime Stored = StoredFromDateTime(AsDateTime());
    const TDateParts Date = DateFromDayNumber(Stored.DayNumber).value_or(TDateParts{});
    const TTimeParts Time = TimeFromMs(Stored.Ms).value_or(TTimeParts{});
    char Text[32];
    if (DataType() == TFieldType::ftDate)
        std::snprintf(Text, sizeof Text, "%04d-%02d-%02d", Date.Year, Date.Month, Date.Day);
    else if (DataType() == TFieldType::ftTime)
        std::snprintf(Text, sizeof Text, "%02d:%02d:%02d", Time.Hour, Time.Minute, Time.Second);
    else
        std::snprintf(Text, sizeof Text, "%04d-%02d-%02d %02d:%02d:%02d", Date.Year, Date.Month, Date.Day,
                      Time.Hour, Time.Minute, Time.Second);
    return Text;
}

std::unique_ptr<TField> MakeField(TDataSet& DataSet, const TFieldDef& Def, std::uint16_t DataSize)
{
    using enum TFieldType;
    switch (Def.DataType) {
    case ftString:
    case ftFixedChar:
    case ftGuid:
        return std::make_unique<TStringField>(DataSet, Def, DataSize);
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint:
        return std::make_unique<TIntegerField>(DataSet, Def, DataSize);
    case ftDate:
    case ftTime:
    case ftDateTime:
        return std::make_unique<TDateTimeField>(DataSet, Def, DataSize);
    default:
        // Other types, such as ftFloat, ftBoolean or ftMemo, still offer IsNull and Clear, but
        // their text and integer access raises.
        return std::make_unique<TField>(DataSet, Def, DataSize);
    }
}

}  // namespace cairn
