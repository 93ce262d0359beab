#pragma once
// Carrying a field value over to another definition of the field, as a
// restructure does: the same storage is copied; anything else goes through
// the fixed literal text of the value (LiteralText.h), so an INTEGER becomes
// the VARCHAR '42' and the VARCHAR '42' the INTEGER 42.
//
// A value that does not fit its new type (a text too long, a number out of
// range, a text that is no number) cannot be carried over. 8-bit and wide
// text convert character by character (a wide character without an 8-bit
// form cannot be carried over); BLOB and byte values convert only to the
// same storage.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "db/engine/data/FieldDefinition.h"

namespace cairn {

// Value is the value area of From (DataSize bytes); the result is a value
// area for To, or nothing when the value cannot be carried over.
std::optional<std::vector<std::uint8_t>> ConvertFieldValue(const TFieldDefinition& From,
                                                           std::span<const std::uint8_t> Value,
                                                           const TFieldDefinition& To);

// Whether From's values are To's values byte for byte.
bool SameStorage(const TFieldDefinition& From, const TFieldDefinition& To);

}  // namespace cairn
