/*
 * Decodes one field of a record buffer into a query value, and tells which kind of value a field
 * type yields. ReadFieldValue answers the record ID and blank fields first, then decodes the
 * stored bytes according to the data type. The two switches have to agree: a type that
 * FieldValueKind calls Integer must also be read as Integer, or as null.
 */
#include "db/sql/FieldValue.h"

#include "db/engine/cairneng.h"

#include <cstring>

namespace cairn {

TValueKind FieldValueKind(const TFieldDefinition& Field)
{
    switch (Field.DataType) {
    case TypeDate: return TValueKind::Date;
    case TypeTime: return TValueKind::Time;
    case TypeTimestamp: return TValueKind::TimeStamp;
    case TypeBoolean: return TValueKind::Boolean;
    case TypeSmallInt:
    case TypeWord:
    case TypeInteger:
    case TypeLargeInt: return TValueKind::Integer;
    case TypeFloat:
    case TypeDecimal: return TValueKind::Float;
    default: return TValueKind::Text;
    }
}

TSqlValue ReadFieldValue(const TFieldDefinition& Field, std::span<const std::uint8_t> Record, TDataCursor* Table)
{
    // The record ID comes from GetRecordID rather than from the field's own area, so it is handled
    // before the blank test and the offset are used.
    if (Field.FieldNum == RecordIDFieldNum) return TSqlValue::Integer(GetRecordID(Record));
    if (TRecordFormat::IsBlank(Field, Record)) return TSqlValue::Null();
    // The data starts one byte after the field's offset.
    const std::uint8_t* area = Record.data() + Field.Offset + 1;
    switch (Field.DataType) {
    case TypeChar:
        if (Field.SubType == SubTypeWideChar) {
            std::string text;
            // The condition i + 1 < DataSize keeps the read of both bytes inside the field, so an
            // odd last byte is ignored. The text ends at the first zero unit, and units of 256 and
            // above become '?' because they do not fit in one char.
            for (std::size_t i = 0; i + 1 < Field.DataSize; i += 2) {
                const std::uint16_t unit = GetU16(area + i);
                if (unit == 0) break;
                text.push_back(unit < 256 ? static_cast<char>(unit) : '?');
            }
            return TSqlValue::OfText(std::move(text));
        } else {
            // A text that fills the whole field has no terminating zero, so the search stops at
            // DataSize and the full size is used.
            const void* end = std::memchr(area, 0, Field.DataSize);
            const std::size_t size = end ? static_cast<const std::uint8_t*>(end) - area : Field.DataSize;
            return TSqlValue::OfText(std::string(reinterpret_cast<const char*>(area), size));
        }
    case TypeDate: return TSqlValue::Date(GetI32(area));
    case TypeTime: return TSqlValue::Time(GetI32(area));
    case TypeTimestamp: return TSqlValue::TimeStamp(GetDouble(area));
    case TypeBoolean: return TSqlValue::Boolean(GetU16(area) != 0);
    case TypeSmallInt: return TSqlValue::Integer(GetI16(area));
    case TypeWord: return TSqlValue::Integer(GetU16(area));
    case TypeInteger: return TSqlValue::Integer(GetI32(area));
    case TypeLargeInt: return TSqlValue::Integer(GetI64(area));
    case TypeFloat: return TSqlValue::Float(GetDouble(area));
    case TypeDecimal: {
        std::int64_t tenThousandths = 0;
        if (!DecodeDecimal(std::span<const std::uint8_t, DecimalDataSize>(area, DecimalDataSize), tenThousandths))
            return TSqlValue::Null();
        // The decoded number counts ten-thousandths, so 12346 gives 1.2346.
        return TSqlValue::Float(static_cast<double>(tenThousandths) / 10000.0);
    }
    case TypeVarBytes: {
        // The stored count is capped at the room behind its own two bytes, so a damaged count
        // cannot make the read run past the field.
        const std::uint16_t used = std::min<std::uint16_t>(GetU16(area), Field.DataSize >= 2 ? Field.DataSize - 2 : 0);
        return TSqlValue::OfText(std::string(reinterpret_cast<const char*>(area + 2), used));
    }
    case TypeBlob: {
        if (Table == nullptr) return TSqlValue::Null();
        const std::vector<std::uint8_t> value = Table->ReadBlob(Record, Field.FieldNum);
        return TSqlValue::OfText(std::string(value.begin(), value.end()));
    }
    default: return TSqlValue::OfText(std::string(reinterpret_cast<const char*>(area), Field.DataSize));
    }
}

}  // namespace cairn
