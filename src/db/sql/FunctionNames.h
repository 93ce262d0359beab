#pragma once
// The names the expression grammar reads as functions or constants rather
// than as column names; a column with one of these names must be quoted.

#include <string_view>

namespace cairn {

// Compares ASCII letters without case.
bool IsFunctionName(std::string_view Name);
// TRUE, FALSE, NULL and the CURRENT_ values, which take no argument list.
bool IsConstantName(std::string_view Name);

}  // namespace cairn
