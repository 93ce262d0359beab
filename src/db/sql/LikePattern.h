#pragma once
// LIKE patterns: '%' any run of characters, '_' one character, Escape (when
// not 0) makes the character after it literal. Letter case counts.

#include <string_view>

namespace cairn {

bool LikeMatches(std::string_view Text, std::string_view Pattern, char Escape);

}  // namespace cairn
