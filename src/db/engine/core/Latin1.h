#pragma once
// 8-bit text inside the engine is ISO-8859-1, one byte per character. These
// convert it to and from UTF-8 at the edges (tools, components) and give its
// case pairs.

#include <cstdint>
#include <string>
#include <string_view>

namespace cairn {

// Every byte becomes its code point: bytes 0x80..0xFF take two UTF-8 bytes.
std::string Latin1ToUtf8(std::string_view Latin1);

// Code points up to U+00FF become their byte; any other code point, and any
// malformed UTF-8 sequence, becomes Replacement.
std::string Utf8ToLatin1(std::string_view Utf8, char Replacement = '?');

// The case pairs of ISO-8859-1 letters (a-z, U+00E0..U+00FE except U+00F7);
// sharp s, y with diaeresis and micro sign have no partner in the set and stay.
std::uint8_t Latin1Upper(std::uint8_t c);
std::uint8_t Latin1Lower(std::uint8_t c);

}  // namespace cairn
