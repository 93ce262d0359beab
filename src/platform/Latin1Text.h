#pragma once
// Conversion between the UTF-8 text of the program's interfaces and the 8-bit
// ISO-8859-1 text (one byte per character) that the engine stores and the
// echo client puts on the wire.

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

}  // namespace harrowmark::platform
