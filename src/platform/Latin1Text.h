#pragma once
// The 8-bit ISO-8859-1 text (one byte per character) that the engine stores
// and the echo client puts on the wire: its conversion to and from the UTF-8
// text of the program's interfaces, its case pairs, and the case-blind
// comparison the engine uses for field names, character values and keywords.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace harrowmark::platform {

// Every byte becomes its code point: bytes 0x80..0xFF take two UTF-8 bytes.
std::string Latin1ToUtf8(std::string_view Latin1);

// Code points up to U+00FF become their byte; any other code point, and any
// malformed or overlong UTF-8 sequence, becomes Replacement.
std::string Utf8ToLatin1(std::string_view Utf8, char Replacement = '?');

// A character that Utf8ToLatin1 replaced: where the replacement stands in the
// result, and the code point, or for a malformed sequence its first byte.
struct TReplacedCharacter {
    std::size_t At = 0;
    std::uint32_t CodePoint = 0;
    bool Malformed = false;
};

// The same, telling of each replacement.
std::string Utf8ToLatin1(std::string_view Utf8, char Replacement,
                         const std::function<void(const TReplacedCharacter&)>& Replaced);

// The case pairs of ISO-8859-1 letters (a-z, U+00E0..U+00FE except U+00F7);
// sharp s, y with diaeresis and micro sign have no partner in the set and stay.
std::uint8_t Latin1Upper(std::uint8_t c);
std::uint8_t Latin1Lower(std::uint8_t c);

std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);

// Compares ignoring letter case.
bool SameTextNoCase(std::string_view a, std::string_view b);

// Removes characters with codes up to 32 at both ends.
std::string_view TrimBlanks(std::string_view text);

// Unsigned byte order: negative, zero or positive like memcmp.
int CompareBytes(std::string_view a, std::string_view b);

}  // namespace harrowmark::platform
