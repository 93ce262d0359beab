/*
 * Looks names up, without regard to ASCII case, in one fixed list of function and constant names.
 * IsFunctionName searches the whole list, while IsConstantName accepts a narrower set and relies
 * on the same list for the CURRENT_ values.
 */
#include "db/sql/FunctionNames.h"

#include "db/sql/TokenKinds.h"

#include <algorithm>
#include <array>

namespace cairn {

namespace {

// The size has to match the number of entries. Too small a size does not compile, and too large a
// one leaves empty entries at the end that would match an empty name.
constexpr std::array<std::string_view, 76> FunctionNames = {
    "SUM",
    "RUNSUM",
    "AVG",
    "STDDEV",
    "MIN",
    "MAX",
    "COUNT",
    "LIST",
    "LOWER",
    "LCASE",
    "UPPER",
    "UCASE",
    "LEFT",
    "RIGHT",
    "REPEAT",
    "CONCAT",
    "LENGTH",
    "SUBSTRING",
    "REPLACE",
    "POS",
    "POSITION",
    "OCCURS",
    "CAST",
    "TRIM",
    "ALLTRIM",
    "LTRIM",
    "RTRIM",
    "EXTRACT",
    "YEARSFROMMSECS",
    "DAYSFROMMSECS",
    "HOURSFROMMSECS",
    "MINSFROMMSECS",
    "SECSFROMMSECS",
    "MSECSFROMMSECS",
    "ABS",
    "ROUND",
    "MOD",
    "ACOS",
    "ASIN",
    "ATAN",
    "ATAN2",
    "CEILING",
    "CEIL",
    "COS",
    "COT",
    "DEGREES",
    "EXP",
    "FLOOR",
    "LOG",
    "LOG10",
    "PI",
    "POWER",
    "RADIANS",
    "RAND",
    "SIGN",
    "SIN",
    "SQRT",
    "TAN",
    "TRUNCATE",
    "TRUNC",
    "IF",
    "IFNULL",
    "NULLIF",
    "CASE",
    "COALESCE",
    "TEXTSEARCH",
    "TEXTOCCURS",
    "LASTAUTOINC",
    "IDENT_CURRENT",
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_GUID",
    "TRUE",
    "FALSE",
    "NULL",
};

bool SameAscii(std::string_view A, std::string_view B)
{
    // Giving both end iterators makes names of different length unequal, so LOG does not match
    // LOG10.
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

}  // namespace

bool IsFunctionName(std::string_view Name)
{
    return std::any_of(FunctionNames.begin(), FunctionNames.end(),
                       [&](std::string_view f) { return SameAscii(f, Name); });
}

bool IsConstantName(std::string_view Name)
{
    // The prefix alone is not enough: CURRENT_DATE is in the list and passes, while CURRENT_X is
    // not and fails.
    return SameAscii(Name, "TRUE") || SameAscii(Name, "FALSE") || SameAscii(Name, "NULL") ||
           (Name.size() > 8 && SameAscii(Name.substr(0, 8), "CURRENT_") && IsFunctionName(Name));
}

}  // namespace cairn
