/*
 * Holds the fixed table that ties each SQL type spelling to an engine data type, a subtype and a
 * rule for its parenthesised dimension, and hands it out as a read-only view. Several spellings
 * lead to the same engine type, as BOOLEAN, BOOL and BIT do. The type parser walks the view and
 * copies the matching row into an expression token.
 */
#include "db/sql/DataTypeNames.h"

#include "db/engine/cairneng.h"

#include <array>

namespace cairn {

namespace {

using enum TTypeDimension;

// The braced form: 32 hex digits, 4 hyphens and 2 braces make 38.
constexpr std::uint16_t GuidTextLength = 38;

// The row count is part of the type, so a new row needs a higher count too. A count above the
// number of rows would leave entries with empty names at the end.
constexpr std::array<TSqlTypeName, 30> TypeNames = {{
    {"VARCHAR", TypeChar, SubTypeNone, Length, 0, MaxCharLength},
    {"CHAR", TypeChar, SubTypeFixedChar, Length, 0, MaxCharLength},
    {"CHARACTER", TypeChar, SubTypeFixedChar, Length, 0, MaxCharLength},
    {"WIDECHAR", TypeChar, SubTypeWideChar, Length, 0, MaxWideCharLength},
    {"GUID", TypeChar, SubTypeGuid, None, GuidTextLength, 0},
    {"DATE", TypeDate, SubTypeNone, None, 0, 0},
    {"TIME", TypeTime, SubTypeNone, None, 0, 0},
    {"TIMESTAMP", TypeTimestamp, SubTypeNone, None, 0, 0},
    {"BOOLEAN", TypeBoolean, SubTypeNone, None, 0, 0},
    {"BOOL", TypeBoolean, SubTypeNone, None, 0, 0},
    {"BIT", TypeBoolean, SubTypeNone, None, 0, 0},
    {"SMALLINT", TypeSmallInt, SubTypeNone, None, 0, 0},
    {"WORD", TypeWord, SubTypeNone, None, 0, 0},
    {"INTEGER", TypeInteger, SubTypeNone, None, 0, 0},
    {"INT", TypeInteger, SubTypeNone, None, 0, 0},
    {"AUTOINC", TypeInteger, SubTypeAutoInc, None, 0, 0},
    {"LARGEINT", TypeLargeInt, SubTypeNone, None, 0, 0},
    {"FLOAT", TypeFloat, SubTypeNone, PrecisionScale, 0, 0},
    {"MONEY", TypeFloat, SubTypeMoney, None, 0, 0},
    {"DECIMAL", TypeDecimal, SubTypeNone, PrecisionScale, 0, 0},
    {"NUMERIC", TypeDecimal, SubTypeNone, PrecisionScale, 0, 0},
    {"BYTES", TypeBytes, SubTypeNone, Length, 0, MaxCharLength},
    {"BINARY", TypeBytes, SubTypeNone, Length, 0, MaxCharLength},
    {"VARBYTES", TypeVarBytes, SubTypeNone, Length, 0, MaxCharLength},
    {"VARBINARY", TypeVarBytes, SubTypeNone, Length, 0, MaxCharLength},
    {"BLOB", TypeBlob, SubTypeNone, None, 0, 0},
    {"LONGVARBINARY", TypeBlob, SubTypeNone, None, 0, 0},
    {"MEMO", TypeBlob, SubTypeMemo, None, 0, 0},
    {"LONGVARCHAR", TypeBlob, SubTypeMemo, None, 0, 0},
    {"GRAPHIC", TypeBlob, SubTypeGraphic, None, 0, 0},
}};

}  // namespace

std::span<const TSqlTypeName> SqlTypeNames()
{
    // The array lives as long as the program, so callers may keep pointers to its rows.
    return {TypeNames.data(), TypeNames.size()};
}

}  // namespace cairn
