#pragma once
// Case mapping and comparison of the engine's 8-bit text (ISO-8859-1, one byte
// per character). Used for field names, character values and keywords.

#include <string>
#include <string_view>

#include "db/engine/core/Latin1.h"

namespace cairn {

std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);

// Compares ignoring letter case.
bool SameTextNoCase(std::string_view a, std::string_view b);

// Removes characters with codes up to 32 at both ends.
std::string_view TrimBlanks(std::string_view text);

// Unsigned byte order: negative, zero or positive like memcmp.
int CompareBytes(std::string_view a, std::string_view b);

}  // namespace cairn
