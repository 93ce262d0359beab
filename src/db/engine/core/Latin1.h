#pragma once
// 8-bit text inside the engine is ISO-8859-1, one byte per character. These
// convert it to and from UTF-8 at the edges (tools, components) and give its
// case pairs.

#include "platform/Latin1Text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cairn {

using harrowmark::platform::Latin1ToUtf8;
using harrowmark::platform::Utf8ToLatin1;

// The case pairs of ISO-8859-1 letters (a-z, U+00E0..U+00FE except U+00F7);
// sharp s, y with diaeresis and micro sign have no partner in the set and stay.
std::uint8_t Latin1Upper(std::uint8_t c);
std::uint8_t Latin1Lower(std::uint8_t c);

}  // namespace cairn
