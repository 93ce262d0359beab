/*
 * Translates the engine's column descriptions into the definitions from which the dataset layer
 * builds its fields. MakeFieldDef asks MapFieldType for the type, and an empty result from either
 * means the column has no counterpart here, which the caller must handle.
 */
#include "db/components/FieldType.h"

#include "db/engine/cairneng.h"

namespace cairn {

namespace {

TFieldType BlobKind(std::uint8_t SubType)
{
    switch (SubType) {
    case SubTypeMemo: return TFieldType::ftMemo;
    case SubTypeGraphic: return TFieldType::ftGraphic;
    case 23: return TFieldType::ftFmtMemo;
    // Unlisted sub-types still get a type, plain ftBlob.
    default: return TFieldType::ftBlob;
    }
}

}  // namespace

// The sub-type only refines a known type: an unlisted sub-type falls back to the plain one, while
// an unlisted type gives nothing.
std::optional<TFieldType> MapFieldType(std::uint8_t DataType, std::uint8_t SubType)
{
    using enum TFieldType;
    switch (DataType) {
    case TypeChar:
        if (SubType == SubTypeFixedChar) return ftFixedChar;
        if (SubType == SubTypeWideChar) return ftWideString;
        if (SubType == SubTypeGuid) return ftGuid;
        return ftString;
    case TypeDate: return ftDate;
    case TypeBlob: return BlobKind(SubType);
    case TypeBoolean: return ftBoolean;
    case TypeSmallInt: return ftSmallint;
    case TypeInteger: return SubType == SubTypeAutoInc ? ftAutoInc : ftInteger;
    case TypeFloat: return SubType == SubTypeMoney ? ftCurrency : ftFloat;
    case TypeDecimal: return ftBCD;
    case TypeBytes: return ftBytes;
    case TypeTime: return ftTime;
    case TypeTimestamp: return ftDateTime;
    case TypeWord: return ftWord;
    case TypeVarBytes: return ftVarBytes;
    case TypeLargeInt: return ftLargeint;
    default: return std::nullopt;
    }
}

std::optional<TFieldDef> MakeFieldDef(const TFieldDefinition& Field)
{
    const std::optional<TFieldType> Type = MapFieldType(Field.DataType, Field.SubType);
    if (!Type) return std::nullopt;
    TFieldDef Def;
    Def.Name = Field.FieldName;
    Def.DataType = *Type;
    Def.FieldNo = Field.FieldNum;
    // Post refuses a null in a required field, so the flag is dropped for an auto-increment
    // column, which may still be null then.
    Def.Required = Field.Required && *Type != TFieldType::ftAutoInc;
    Def.Origin = Field.FieldOrigin;
    // Size is the length for types that declare one and the decimals for ftBCD; other types keep
    // TFieldDef's default.
    if (HasDeclaredLength(Field.DataType)) Def.Size = Field.Length;
    else if (*Type == TFieldType::ftBCD) Def.Size = Field.Decimals;
    return Def;
}

}  // namespace cairn
