/*
 * Converts one query value and writes it into a record buffer in the layout of the field's type.
 * StoreFieldValue deals with null first, then switches on the data type. Text and byte fields
 * build their own byte area and return early, whereas the fixed-size types fill a small shared
 * buffer that is written by the single PutField at the end. Converted and WholeNumber do the kind
 * and range checks, and Refuse turns a failure into an error that names the value and the column.
 */
#include "db/sql/FieldStore.h"

#include "db/engine/cairneng.h"

#include <cmath>
#include <limits>

namespace cairn {

namespace {

[[noreturn]] void Refuse(const TSqlValue& Value, const TFieldDefinition& Field)
{
    throw EConvertError("'" + ValueText(Value) + "' is not a valid value for column " + Field.FieldName);
}

// The value as one of the kinds a field of Kind stores.
TSqlValue Converted(const TSqlValue& Value, TValueKind Kind, const TFieldDefinition& Field)
{
    if (Value.Kind == Kind) return Value;
    if (Value.Kind == TValueKind::Text) {
        try {
            // The conversion error is caught and raised again through Refuse, so that the message
            // names the column.
            return TextAsKind(Value.Text, Kind);
        } catch (const EConvertError&) {
            Refuse(Value, Field);
        }
    }
    // Number kinds pass through unchanged, so a caller asking for Integer can get a Float back,
    // and one asking for Float can get an Integer. WholeNumber and the AsReal calls below deal
    // with that.
    if (IsNumberKind(Kind) && IsNumberKind(Value.Kind)) return Value;
    // A date counts days and a timestamp milliseconds, so day 2 becomes 2 * MsPerDay, the midnight
    // that starts that day.
    if (Kind == TValueKind::TimeStamp && Value.Kind == TValueKind::Date)
        return TSqlValue::TimeStamp(static_cast<double>(Value.Int) * MsPerDay);
    Refuse(Value, Field);
}

std::int64_t WholeNumber(const TSqlValue& Value, const TFieldDefinition& Field, std::int64_t Min, std::int64_t Max)
{
    const TSqlValue number = Converted(Value, TValueKind::Integer, Field);
    // A Float is accepted only without a fraction: 3.0 is stored as 3, while 3.5 is refused. NaN
    // is refused too, as it never compares equal to itself.
    if (number.Kind == TValueKind::Float) {
        if (std::trunc(number.Real) != number.Real || !(number.Real >= static_cast<double>(Min)) ||
            !(number.Real <= static_cast<double>(Max)))
            Refuse(Value, Field);
        return static_cast<std::int64_t>(number.Real);
    }
    if (number.Int < Min || number.Int > Max) Refuse(Value, Field);
    return number.Int;
}

}  // namespace

void StoreFieldValue(TDataCursor& Table, std::span<std::uint8_t> Record, const TFieldDefinition& Field,
                     const TSqlValue& Value)
{
    const TRecordFormat& format = Table.RecordFormat();
    if (Value.IsNull()) {
        format.PutNull(Field.FieldNum, Record);
        return;
    }
    // Shared by the fixed-size cases below, so it has to hold the widest of them; size says how
    // many of its bytes are used.
    std::uint8_t bytes[DecimalDataSize] = {};
    std::size_t size = 0;
    switch (Field.DataType) {
    case TypeChar: {
        if (Field.SubType == SubTypeWideChar) {
            const std::string text = ValueText(Value);
            if (text.size() > Field.Length) Refuse(Value, Field);
            std::vector<std::uint8_t> wide;
            // Each byte of the text becomes one two-byte unit with a zero high byte, so 'A' is
            // written as 0x41, 0x00. Length is compared with the number of units, not with the
            // bytes written.
            for (char c : text) {
                wide.push_back(static_cast<std::uint8_t>(c));
                wide.push_back(0);
            }
            format.PutField(Field.FieldNum, Record, wide);
            return;
        }
        const std::string text = ValueText(Value);
        if (text.size() > Field.Length) Refuse(Value, Field);
        format.PutField(Field.FieldNum, Record, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        return;
    }
    case TypeBlob: {
        const std::string text = ValueText(Value);
        const std::int32_t handle = Table.OpenBlob(Record, Field.FieldNum, TBlobOpenMode::ReadWrite);
        Table.PutBlob(handle, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        return;
    }
    case TypeBytes:
    case TypeVarBytes: {
        const std::string text = ValueText(Value);
        // The DataSize of a TypeVarBytes field includes the two-byte count stored ahead of the
        // data, so a DataSize of 12 leaves room for 10 bytes. TypeBytes has no count and uses
        // Length directly.
        const std::size_t room = Field.DataType == TypeBytes ? Field.Length : Field.DataSize - 2u;
        if (text.size() > room) Refuse(Value, Field);
        std::vector<std::uint8_t> area;
        if (Field.DataType == TypeVarBytes) {
            area.resize(2);
            PutU16(area.data(), static_cast<std::uint16_t>(text.size()));
        }
        area.insert(area.end(), text.begin(), text.end());
        format.PutField(Field.FieldNum, Record, area);
        return;
    }
    case TypeDate:
        PutI32(bytes, static_cast<std::int32_t>(Converted(Value, TValueKind::Date, Field).Int));
        size = 4;
        break;
    case TypeTime:
        PutI32(bytes, static_cast<std::int32_t>(Converted(Value, TValueKind::Time, Field).Int));
        size = 4;
        break;
    case TypeTimestamp:
        PutDouble(bytes, Converted(Value, TValueKind::TimeStamp, Field).Real);
        size = 8;
        break;
    case TypeBoolean:
        PutU16(bytes, Converted(Value, TValueKind::Boolean, Field).Int != 0 ? 1 : 0);
        size = 2;
        break;
    case TypeSmallInt:
        PutI16(bytes, static_cast<std::int16_t>(WholeNumber(Value, Field, INT16_MIN, INT16_MAX)));
        size = 2;
        break;
    case TypeWord:
        PutU16(bytes, static_cast<std::uint16_t>(WholeNumber(Value, Field, 0, UINT16_MAX)));
        size = 2;
        break;
    case TypeInteger:
        PutI32(bytes, static_cast<std::int32_t>(WholeNumber(Value, Field, INT32_MIN, INT32_MAX)));
        size = 4;
        break;
    case TypeLargeInt:
        PutI64(bytes, WholeNumber(Value, Field, INT64_MIN, INT64_MAX));
        size = 8;
        break;
    case TypeFloat: {
        const double real = Converted(Value, TValueKind::Float, Field).AsReal();
        // Infinity and NaN are refused before the rounding below.
        if (!std::isfinite(real)) Refuse(Value, Field);
        // MONEY keeps four decimals.
        PutDouble(bytes, Field.SubType == SubTypeMoney ? std::round(real * 10000.0) / 10000.0 : real);
        size = 8;
        break;
    }
    case TypeDecimal: {
        const double real = Converted(Value, TValueKind::Float, Field).AsReal();
        // Decimals are handed on as a whole number of ten-thousandths: 1.23456 becomes 12345.6 and
        // rounds to 12346, which stands for 1.2346.
        const double scaled = std::round(real * 10000.0);
        // The limit lies just below the int64 maximum, so the cast that follows cannot overflow.
        // The negated form also refuses NaN, for which every ordering comparison is false.
        if (!(std::fabs(scaled) < 9.0e18)) Refuse(Value, Field);
        EncodeDecimal(static_cast<std::int64_t>(scaled), Field.Decimals, std::span<std::uint8_t, DecimalDataSize>(bytes, DecimalDataSize));
        size = DecimalDataSize;
        break;
    }
    default: Refuse(Value, Field);
    }
    format.PutField(Field.FieldNum, Record, {bytes, size});
}

}  // namespace cairn
