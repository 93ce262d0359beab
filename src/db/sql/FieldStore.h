#pragma once
// Storing a query value into one field of a record buffer, converted to the
// field's type: numbers between the number types (whole-number fields take
// only whole values in their range), any value into a text field as its
// text (no longer than the field), texts into the other types in their
// literal forms, a date into a timestamp at midnight. BLOB fields receive
// the bytes of a text through the cursor's BLOB operations.
//
// A value the field cannot take raises EConvertError naming it; the
// caller turns that into its statement's error.

#include "db/engine/cairneng.h"
#include "db/sql/SqlValue.h"

#include <cstdint>
#include <span>

namespace cairn {

class TDataCursor;

void StoreFieldValue(TDataCursor& Table, std::span<std::uint8_t> Record, const TFieldDefinition& Field,
                     const TSqlValue& Value);

}  // namespace cairn
