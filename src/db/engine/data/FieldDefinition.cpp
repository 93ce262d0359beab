/*
 * Translates a field definition to and from its fixed 768-byte form and builds the definitions of
 * the two hidden fields. The encoder and decoder are mirror images that address each member by a
 * literal offset, so a change to one must be made in the other and in the layout table of the
 * header.
 */
#include "db/engine/data/FieldDefinition.h"

#include <algorithm>

#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/DataTypes.h"

namespace cairn {

// A short string takes its capacity plus one byte, which gives the gaps between offsets: the name
// at 2 with capacity 60 ends where the description starts, at 63.
void EncodeFieldDefinition(const TFieldDefinition& f, std::span<std::uint8_t, FieldDefinitionSize> out)
{
    std::uint8_t* p = out.data();
    PutU16(p + 0, f.FieldNum);
    PutShortString(p + 2, FieldNameCapacity, f.FieldName);
    PutShortString(p + 63, FieldTextCapacity, f.Description);
    p[164] = f.DataType;
    p[165] = f.SubType;
    PutU16(p + 166, f.Length);
    p[168] = f.Decimals;
    PutU16(p + 169, f.DataSize);
    p[171] = f.DataDecimals;
    PutU16(p + 172, f.Offset);
    // Any non-zero value is written as 1, whereas the decoder keeps the byte as it finds it.
    p[174] = f.Required ? 1 : 0;
    p[175] = f.CharCase;
    PutShortString(p + 176, FieldTextCapacity, f.Minimum);
    PutShortString(p + 277, FieldTextCapacity, f.Maximum);
    PutShortString(p + 378, FieldTextCapacity, f.Default);
    p[479] = f.Compression;
    p[480] = f.ExpressionField ? 1 : 0;
    PutU32(p + 481, f.ExpressionTokens);
    p[485] = f.Hidden ? 1 : 0;
    PutShortString(p + 486, FieldTextCapacity, f.FieldOrigin);
    PutU16(p + 587, f.OriginFieldNum);
    PutU16(p + 589, f.FieldPos);
    PutShortString(p + 591, FieldTextCapacity, f.FieldDatabaseOrigin);
    // Reserved bytes are carried through, not cleared, so decoding and encoding again preserves
    // them.
    std::copy(f.EmptySpace.begin(), f.EmptySpace.end(), p + 692);
}

TFieldDefinition DecodeFieldDefinition(std::span<const std::uint8_t, FieldDefinitionSize> in)
{
    const std::uint8_t* p = in.data();
    TFieldDefinition f;
    f.FieldNum = GetU16(p + 0);
    f.FieldName = GetShortString(p + 2, FieldNameCapacity);
    f.Description = GetShortString(p + 63, FieldTextCapacity);
    f.DataType = p[164];
    f.SubType = p[165];
    f.Length = GetU16(p + 166);
    f.Decimals = p[168];
    f.DataSize = GetU16(p + 169);
    f.DataDecimals = p[171];
    f.Offset = GetU16(p + 172);
    f.Required = p[174];
    f.CharCase = p[175];
    f.Minimum = GetShortString(p + 176, FieldTextCapacity);
    f.Maximum = GetShortString(p + 277, FieldTextCapacity);
    f.Default = GetShortString(p + 378, FieldTextCapacity);
    f.Compression = p[479];
    f.ExpressionField = p[480] != 0;
    f.ExpressionTokens = GetU32(p + 481);
    f.Hidden = p[485] != 0;
    f.FieldOrigin = GetShortString(p + 486, FieldTextCapacity);
    f.OriginFieldNum = GetU16(p + 587);
    f.FieldPos = GetU16(p + 589);
    f.FieldDatabaseOrigin = GetShortString(p + 591, FieldTextCapacity);
    // 692 + 76 = 768, so this copy ends exactly at the end of the definition.
    std::copy(p + 692, p + 768, f.EmptySpace.begin());
    return f;
}

TFieldDefinition MakeRecordIDField()
{
    TFieldDefinition f;
    f.FieldNum = RecordIDFieldNum;
    f.FieldName = "RecordID";
    f.DataType = TypeInteger;
    f.DataSize = 4;
    // With no null indicator, the offset is that of the value itself: one status byte and a
    // four-byte slot number come before it.
    f.Offset = 5;
    return f;
}

TFieldDefinition MakeRecordHashField()
{
    TFieldDefinition f;
    f.FieldNum = RecordHashFieldNum;
    f.FieldName = "RecordHash";
    f.DataType = TypeBytes;
    f.SubType = SubTypeRecordHash;
    f.Length = 16;
    f.DataSize = 16;
    // Follows the four-byte identifier at 5. Its 16 bytes end at 25, which is FirstFieldOffset, so
    // these sizes and that constant must change together.
    f.Offset = 9;
    return f;
}

}  // namespace cairn
