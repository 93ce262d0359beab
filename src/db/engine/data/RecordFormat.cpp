#include "db/engine/data/RecordFormat.h"

#include <algorithm>
#include <cstring>

#include "db/engine/data/DataErrors.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/RecordLayout.h"

namespace cairn {

TRecordFormat::TRecordFormat(TDataEngine& engine, std::string tableName, std::vector<TFieldDefinition> fields,
                             std::uint16_t recordLength, std::int32_t localeID, bool queryResult)
    : FEngine(engine),
      FTableName(std::move(tableName)),
      FFields(std::move(fields)),
      FRecordIDField(MakeRecordIDField()),
      FRecordHashField(MakeRecordHashField()),
      FRecordLength(recordLength),
      FCharMap(engine.GetLocaleCharMap(localeID)),
      FQueryResult(queryResult),
      FNow(LocalNow)
{
    // Hashing subtracts RecordFieldsOffset from the length, which would wrap around for a shorter
    // record.
    if (FRecordLength < RecordFieldsOffset) FEngine.RaiseError(CAIRN_HEADERCORRUPT, TableErrorNames(FTableName));
    // A stored field takes one indicator byte plus DataSize: in a record of 100 bytes, offset 90
    // leaves room for 9 data bytes, and 10 raise the error. The flags gathered here let the
    // per-record operations return early.
    for (const TFieldDefinition& field : FFields) {
        if (field.ExpressionField) continue;
        // Typed values are read at their full width, so the stored size must
        // be the one the type gives.
        if (field.Offset < RecordFieldsOffset || field.Offset + 1u + field.DataSize > FRecordLength ||
            !StoredSizeFits(field.DataType, field.SubType, field.Length, field.DataSize))
            FEngine.RaiseError(CAIRN_HEADERCORRUPT, TableErrorNames(FTableName));
        FHasDefaultValues |= !field.Default.empty() && field.DataType != TypeBlob;
        FHasValidityChecks |= field.Required || !field.Minimum.empty() || !field.Maximum.empty();
        FHasBlobFields |= field.DataType == TypeBlob;
        FHasAutoIncFields |= IsAutoInc(field.DataType, field.SubType);
    }
}

const TFieldDefinition* TRecordFormat::FindField(std::uint16_t fieldNum) const
{
    // Fields normally sit at their number minus one, so this avoids a search. The scan below finds
    // numbers that are out of step with their position.
    if (fieldNum >= 1 && fieldNum <= FFields.size() && FFields[fieldNum - 1u].FieldNum == fieldNum)
        return &FFields[fieldNum - 1u];
    if (fieldNum == RecordIDFieldNum) return &FRecordIDField;
    if (fieldNum == RecordHashFieldNum) return &FRecordHashField;
    for (const TFieldDefinition& field : FFields)
        if (field.FieldNum == fieldNum) return &field;
    return nullptr;
}

const TFieldDefinition& TRecordFormat::StoredField(std::uint16_t fieldNum) const
{
    const TFieldDefinition* field = FindField(fieldNum);
    if (field == nullptr)
        FEngine.RaiseError(CAIRN_OUTOFRANGE, FieldErrorNames(FTableName, std::to_string(fieldNum)));
    return *field;
}

void TRecordFormat::RaiseFieldError(std::uint16_t code, const TFieldDefinition& field) const
{
    FEngine.RaiseError(code, FieldErrorNames(FTableName, field.FieldName));
}

void TRecordFormat::ClearRecord(std::span<std::uint8_t> record) const
{
    std::fill_n(record.begin(), FRecordLength, std::uint8_t{0});
}

bool TRecordFormat::GetField(std::uint16_t fieldNum, std::span<const std::uint8_t> record,
                             std::span<std::uint8_t> value) const
{
    const TFieldDefinition& field = StoredField(fieldNum);
    const bool hidden = fieldNum == RecordIDFieldNum || fieldNum == RecordHashFieldNum;
    // The two hidden fields have no null indicator, so their value starts at the offset itself and
    // they are never reported blank.
    const std::uint8_t* area = record.data() + field.Offset + (hidden ? 0 : 1);
    if (!value.empty()) {
        const std::size_t size = field.DataType == TypeBlob ? 4 : field.DataSize;
        // The value is copied even when the field is blank. A longer buffer keeps its remaining
        // bytes, a shorter one gets the leading part.
        std::copy_n(area, std::min(size, value.size()), value.begin());
    }
    return hidden ? false : IsBlank(field, record);
}

void TRecordFormat::PutField(std::uint16_t fieldNum, std::span<std::uint8_t> record,
                             std::span<const std::uint8_t> value, bool blobEmpty, bool writeComputed) const
{
    const TFieldDefinition& field = StoredField(fieldNum);
    if (fieldNum == RecordIDFieldNum || fieldNum == RecordHashFieldNum) return;
    if (field.ExpressionField && !writeComputed) return;
    std::uint8_t* indicator = record.data() + field.Offset;
    std::uint8_t* area = indicator + 1;
    // For character fields the indicator follows from what was stored, so empty text becomes null.
    // Wide text needs both bytes of the first unit, because U+0100 is stored as 00 01 and its
    // first byte alone would look empty.
    if (field.DataType == TypeChar) {
        if (field.SubType == SubTypeWideChar) PutWideCharacter(field, area, value);
        else PutCharacter(field, area, value);
        *indicator = area[0] != 0 || (field.SubType == SubTypeWideChar && area[1] != 0) ? 1 : 0;
    } else if (field.DataType == TypeBlob) {
        // Only the block number is replaced and the signature behind it stays. A number of zero or
        // more also leaves the indicator alone; a negative one sets it from blobEmpty.
        std::uint8_t number[4] = {};
        std::copy_n(value.begin(), std::min<std::size_t>(4, value.size()), number);
        std::copy_n(number, 4, area);
        if (GetI32(number) < 0) *indicator = blobEmpty ? 0 : 1;
    } else {
        // Clearing first extends a short value with zeros, so 05 00 put into an INTEGER reads as
        // 5. The value must not point into this area, or it is wiped before it is copied.
        std::memset(area, 0, field.DataSize);
        std::copy_n(value.begin(), std::min<std::size_t>(field.DataSize, value.size()), area);
        if (field.DataType == TypeBoolean && GetU16(area) > 1) PutU16(area, 1);
        *indicator = 1;
    }
}

void TRecordFormat::PutCharacter(const TFieldDefinition& field, std::uint8_t* area,
                                 std::span<const std::uint8_t> value) const
{
    std::memset(area, 0, field.DataSize);
    const std::size_t limit = field.DataSize > 0 ? field.DataSize - 1u : 0;
    std::size_t length = 0;
    while (length < value.size() && length < limit && value[length] != 0) ++length;
    if (field.SubType != SubTypeFixedChar)
        while (length > 0 && value[length - 1] == ' ') --length;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(value[i]);
        area[i] = field.CharCase == 1 ? FCharMap.Lower(c) : field.CharCase == 2 ? FCharMap.Upper(c)
                                                                                : value[i];
    }
}

void TRecordFormat::PutWideCharacter(const TFieldDefinition& field, std::uint8_t* area,
                                     std::span<const std::uint8_t> value) const
{
    std::memset(area, 0, field.DataSize);
    const std::size_t limit = field.DataSize / 2u;
    // Only whole units are taken, so an odd last byte of the value is ignored.
    std::size_t units = 0;
    while (units < limit && 2 * units + 1 < value.size() && GetU16(value.data() + 2 * units) != 0) ++units;
    if (field.SubType != SubTypeFixedChar)
        while (units > 0 && GetU16(value.data() + 2 * (units - 1)) == ' ') --units;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint16_t unit = GetU16(value.data() + 2 * i);
        // The character map works on 8-bit characters, so units from 256 up keep their case.
        if (unit < 256 && field.CharCase != 0)
            unit = field.CharCase == 1 ? FCharMap.Lower(static_cast<char>(unit)) : FCharMap.Upper(static_cast<char>(unit));
        PutU16(area + 2 * i, unit);
    }
}

void TRecordFormat::PutNull(std::uint16_t fieldNum, std::span<std::uint8_t> record, bool writeComputed) const
{
    const TFieldDefinition& field = StoredField(fieldNum);
    if (fieldNum == RecordIDFieldNum || fieldNum == RecordHashFieldNum) return;
    if (field.ExpressionField && !writeComputed) return;
    // Zeroing the area lets CheckRecordValidity see a null character field as empty text. A BLOB
    // field keeps its block number and signature, and just its indicator changes.
    if (field.DataType != TypeBlob) std::memset(record.data() + field.Offset + 1, 0, field.DataSize);
    record[field.Offset] = 0;
}

std::int32_t TRecordFormat::GetBlobSignature(std::uint16_t fieldNum, std::span<const std::uint8_t> record) const
{
    // The signature follows the indicator byte and the 4-byte block number. The type is not
    // checked, so the field must be a BLOB.
    return GetI32(record.data() + StoredField(fieldNum).Offset + 5);
}

void TRecordFormat::PutBlobSignature(std::uint16_t fieldNum, std::span<std::uint8_t> record,
                                     std::int32_t signature) const
{
    PutI32(record.data() + StoredField(fieldNum).Offset + 5, signature);
}

void TRecordFormat::SetRecordID(std::span<std::uint8_t> record, TRecordCounters& counters, bool increment) const
{
    // The counter moves only in the second call, so a write that fails in between uses up no
    // identifier.
    if (increment)
        AdvanceRecordID(record, counters);
    else
        PutRecordID(record, NextIdentifier(counters.GetLastRecordID()));
}

void TRecordFormat::AdvanceRecordID(std::span<const std::uint8_t> record, TRecordCounters& counters) const
{
    const std::int32_t last = counters.GetLastRecordID();
    const std::int32_t advanced = AdvancedIdentifier(last, GetRecordID(record));
    // The setter is called only when the value really changes.
    if (advanced != last) counters.SetLastRecordID(advanced);
}

std::int32_t TRecordFormat::SetAutoIncFields(std::span<std::uint8_t> record, TRecordCounters& counters,
                                             bool increment) const
{
    if (increment) return AdvanceAutoIncFields(record, counters);
    const std::int32_t last = counters.GetLastAutoIncID();
    if (!FHasAutoIncFields) return last;
    // Only null fields are filled, a value set by the caller stays. The counter is not moved here,
    // so the number returned is still the one from before the write.
    for (const TFieldDefinition& field : FFields) {
        if (!IsAutoInc(field.DataType, field.SubType) || field.ExpressionField) continue;
        std::uint8_t* indicator = record.data() + field.Offset;
        if (*indicator == 0) {
            PutI32(indicator + 1, NextIdentifier(last));
            *indicator = 1;
        }
    }
    return last;
}

std::int32_t TRecordFormat::AdvanceAutoIncFields(std::span<const std::uint8_t> record, TRecordCounters& counters) const
{
    std::int32_t last = counters.GetLastAutoIncID();
    if (!FHasAutoIncFields) return last;
    for (const TFieldDefinition& field : FFields) {
        if (!IsAutoInc(field.DataType, field.SubType) || field.ExpressionField) continue;
        const std::uint8_t* indicator = record.data() + field.Offset;
        // Each value is folded into the running counter, so the order of the fields does not
        // matter and the setter runs at most once.
        if (*indicator != 0) last = AdvancedIdentifier(last, GetI32(indicator + 1));
    }
    if (last != counters.GetLastAutoIncID()) counters.SetLastAutoIncID(last);
    return last;
}

bool TRecordFormat::HashesWholeRecord() const
{
    return !FHasBlobFields && !FQueryResult;
}

void TRecordFormat::CopyHashedImage(std::span<const std::uint8_t> record, std::uint8_t* image) const
{
    if (HashesWholeRecord()) {
        std::copy_n(record.data(), FRecordLength, image);
        return;
    }
    // Zeroing everything first means that BLOB block numbers, hidden and calculated fields cannot
    // influence the hash.
    std::fill_n(image, FRecordLength, std::uint8_t{0});
    for (const TFieldDefinition& field : FFields) {
        if (field.ExpressionField || field.DataType == TypeBlob || field.Hidden) continue;
        // The extra byte is the null indicator, so a null and a stored zero hash differently.
        std::copy_n(record.data() + field.Offset, field.DataSize + 1u, image + field.Offset);
    }
}

TMd5Digest TRecordFormat::CalcRecordHash(std::span<const std::uint8_t> record) const
{
    // Skips the copy where the image would equal the record. Both paths must cover the same bytes
    // as CopyHashedImage, because TRecordHashBatch hashes that image and compares it with stored
    // hashes.
    if (HashesWholeRecord())
        return Md5(record.subspan(RecordFieldsOffset, FRecordLength - RecordFieldsOffset));
    std::vector<std::uint8_t> image(FRecordLength);
    CopyHashedImage(record, image.data());
    return Md5(std::span<const std::uint8_t>(image).subspan(RecordFieldsOffset));
}

}  // namespace cairn
