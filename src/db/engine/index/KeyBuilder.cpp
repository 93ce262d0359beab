/*
 * Turns a record buffer into the bytes of an index key and sets up the format by which such keys
 * are compared. The constructor fixes key size, segments, collation and upper-casing once;
 * building a key then walks the same field list, so the bytes written line up with the segments of
 * the format. A non-unique index gets the record identifier after its last segment.
 */
#include "db/engine/index/KeyBuilder.h"

#include <cstring>

#include "db/engine/data/ByteCoding.h"

namespace cairn {

namespace {
constexpr std::size_t RecordIDOffset = 5;
}

TKeyFieldInfo RecordIDKeyField() { return {RecordIDFieldNum, TypeInteger, 4, RecordIDOffset, true}; }
TKeyFieldInfo RecordHashKeyField() { return {RecordHashFieldNum, TypeBytes, 16, 9, true}; }

std::uint32_t ComputeKeySize(std::span<const TKeyFieldInfo> Fields, bool Unique)
{
    std::uint32_t Size = Unique ? 0 : 4;
    for (const TKeyFieldInfo& Field : Fields) Size += Field.SegmentLength();
    return Size;
}

TKeyBuilder::TKeyBuilder(const TIndexDefinition& Definition, std::vector<TKeyFieldInfo> Fields,
                         const TLocaleCharMap* Locale)
    : FFields(std::move(Fields))
{
    FFormat = TKeyFormat::Plain(static_cast<std::uint16_t>(ComputeKeySize(FFields, Definition.KeyUnique)),
                                Definition.KeyUnique, Definition.KeyCompressionType, Definition.NoKeyStatistics);
    // Upper-casing and collation are separate: without a locale, letters are still folded through
    // the ANSI map, while FFormat.Collation stays null and keys compare as bytes.
    if (Definition.KeyCaseInsensitive) FUpperCase = Locale ? Locale : &AnsiCharMap();
    for (std::size_t i = 0; i < FFields.size(); ++i) {
        // The collation works on 8-bit text: wide text sorts by its units.
        const bool Character = FFields[i].DataType == TypeChar && !FFields[i].WideText();
        FFormat.Segments.push_back({FFields[i].SegmentLength(), Definition.KeyDescendingFields[i], Character, false});
    }
    FFormat.Collation = Locale;
    // Must follow both the segments and the collation, since the result depends on them; the
    // record suffix has no segment and CompareKeys handles it as the tail.
    FFormat.RecomputePlain();
}

void TKeyBuilder::GetKeyValues(std::span<const std::uint8_t> Record, std::uint8_t* Key) const
{
    std::memset(Key, 0, FFormat.KeySize);
    std::uint8_t* Out = Key;
    static const std::uint8_t Zeros[64] = {};
    std::vector<std::uint8_t> ZeroValue;
    for (const TKeyFieldInfo& Field : FFields) {
        // A hidden field has no indicator in the record, so its value starts at Offset itself; in
        // the key it still gets an indicator, fixed at 1.
        const bool Present = Field.Hidden || Record[Field.Offset] != 0;
        const std::uint8_t* Value = Record.data() + Field.Offset + (Field.Hidden ? 0 : 1);
        if (!Present) {
            // A null sorts as the form of a zeroed value area, after indicator 0.
            if (Field.DataSize <= sizeof Zeros) {
                Value = Zeros;
            } else {
                ZeroValue.assign(Field.DataSize, 0);
                Value = ZeroValue.data();
            }
        }
        // A null INTEGER becomes 00 80 00 00 00 and a zero 01 80 00 00 00, so nulls sort before
        // values in an ascending segment.
        Out[0] = Present ? 1 : 0;
        if (Field.WideText()) EncodeKeyWideText(Value, Field.DataSize, Out + 1, FUpperCase);
        else EncodeKeyValue(Field.DataType, Value, Field.DataSize, Out + 1, FUpperCase);
        Out += Field.SegmentLength();
    }
    // Records with equal field values still get different keys through their identifiers, and sort
    // by them in ascending order.
    if (!FFormat.KeyUnique) EncodeKeyInteger(GetI32(Record.data() + RecordIDOffset), Out);
}

std::vector<std::uint8_t> TKeyBuilder::GetKeyValues(std::span<const std::uint8_t> Record) const
{
    std::vector<std::uint8_t> Key(FFormat.KeySize);
    GetKeyValues(Record, Key.data());
    return Key;
}

}  // namespace cairn
