#pragma once
// The dataset layer's field types, and which of them an engine field becomes
// when a table opens.

#include "db/engine/cairneng.h"

#include <cstdint>
#include <optional>

namespace cairn {

enum class TFieldType : std::uint8_t {
    ftString,
    ftFixedChar,
    ftWideString,
    ftGuid,
    ftDate,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftBoolean,
    ftSmallint,
    ftInteger,
    ftAutoInc,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftBytes,
    ftTime,
    ftDateTime,
    ftWord,
    ftVarBytes,
    ftLargeint,
};

// A field definition of the dataset: what a field component is made from.
struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
    std::uint16_t Size = 0;
    bool Required = false;
    std::uint16_t FieldNo = 0;  // the engine's field number
    std::string Origin;
};

// None for an engine type the dataset layer has no field for.
std::optional<TFieldType> MapFieldType(std::uint8_t DataType, std::uint8_t SubType);
// The definition a visible engine field becomes; none when its type maps to
// nothing. Auto-increment fields are never required.
std::optional<TFieldDef> MakeFieldDef(const TFieldDefinition& Field);

}  // namespace cairn
