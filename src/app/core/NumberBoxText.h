#pragma once
// How the window reads the text of a number box: surrounding blanks are
// removed, an empty text reads as 0, a text that is no 32-bit whole number
// reads as the box's minimum, and any other whole number is used unchanged,
// without clamping to the range the box offers.

#include <cstdint>
#include <optional>
#include <string_view>

namespace harrowmark::app {

std::int32_t ReadNumberBoxText(std::string_view Text, std::int32_t Minimum);

// The same reading without the fallback: none when the text is no 32-bit
// whole number. The axis boxes have no useful minimum to fall back to.
std::optional<std::int32_t> ParseNumberBoxText(std::string_view Text);

}  // namespace harrowmark::app
