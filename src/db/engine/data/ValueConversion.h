#pragma once
// Carrying a field value over to another definition of the field, as a
// restructure does. The same storage is copied. Where the new type holds the
// value, or the nearest value of its kind, the value is converted directly:
//  - text to text of either width: character by character; a text longer
//    than the new length is cut to it (Cut: the rest is lost);
//  - a number to a whole-number type: rounded half away from zero (2.5 is 3,
//    -2.5 is -3), the rule the engine's fixed-point literals use;
//  - a timestamp to a date or a time: its day or its time of day;
//  - a time or timestamp to text: its fixed literal form with the
//    milliseconds in three digits, so the text reads back as the same value;
//  - a float to text: the shortest text that reads back as the same double.
// Anything else goes through the fixed literal text of the value
// (LiteralText.h), so an INTEGER becomes the VARCHAR '42' and the VARCHAR
// '42' the INTEGER 42.
//
// A value that has no counterpart in the new type (a number out of range, a
// text that is no number, a number whose text is longer than the new text,
// a wide character without an 8-bit form) is Lost. BLOB and byte values
// convert only to the same storage.

#include <cstdint>
#include <span>
#include <vector>

#include "db/engine/data/FieldDefinition.h"

namespace cairn {

enum class TConversionResult : std::uint8_t {
    Kept,  // the value, or the nearest value of the new type
    Cut,   // a text cut to the new length
    Lost,  // no value of the new type stands for it
};

struct TConvertedValue {
    TConversionResult Result = TConversionResult::Lost;
    std::vector<std::uint8_t> Value;  // a value area for the new field, unless Lost
};

// Value is the value area of From (DataSize bytes).
TConvertedValue ConvertFieldValue(const TFieldDefinition& From, std::span<const std::uint8_t> Value,
                                  const TFieldDefinition& To);

// Whether From's values are To's values byte for byte.
bool SameStorage(const TFieldDefinition& From, const TFieldDefinition& To);

}  // namespace cairn
