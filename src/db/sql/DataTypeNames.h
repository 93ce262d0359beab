#pragma once
// The SQL type names and the field data type and subtype each stands for.

#include <cstdint>
#include <span>
#include <string_view>

namespace cairn {

enum class TTypeDimension : std::uint8_t {
    None,            // no parenthesis
    Length,          // (n), required
    PrecisionScale,  // (p, s), optional, both numbers when present
};

struct TSqlTypeName {
    std::string_view Name;
    std::uint8_t DataType;
    std::uint8_t SubType;
    TTypeDimension Dimension;
    std::uint16_t Length;     // fixed length of a type without dimension (GUID)
    std::uint16_t MaxLength;  // for TTypeDimension::Length
};

std::span<const TSqlTypeName> SqlTypeNames();

}  // namespace cairn
