#pragma once
// Reading one stored field of a record buffer as a query value.

#include "db/engine/cairneng.h"
#include "db/sql/SqlValue.h"

#include <cstdint>
#include <span>

namespace cairn {

class TDataCursor;

// The kind of value a field of this type yields.
TValueKind FieldValueKind(const TFieldDefinition& Field);
// Table reads the values of BLOB fields; without it they read as null.
TSqlValue ReadFieldValue(const TFieldDefinition& Field, std::span<const std::uint8_t> Record, TDataCursor* Table);

}  // namespace cairn
