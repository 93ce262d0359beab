#pragma once
// The text of a parsed expression rebuilt from its tokens, for the names of
// result columns that have no alias: "AVG(MsRoundTripTime)", "a + 1".

#include "db/sql/ExpToken.h"

#include <string>

namespace cairn {

std::string ExpressionText(const TExpToken& Token);

}  // namespace cairn
