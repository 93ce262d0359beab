#pragma once
// Conversion between the UTF-8 text of the program's interfaces and the 8-bit
// ISO-8859-1 text (one byte per character) that the engine stores and the
// echo client puts on the wire.

#include <string>
#include <string_view>

namespace harrowmark::platform {

// Every byte becomes its code point: bytes 0x80..0xFF take two UTF-8 bytes.
std::string Latin1ToUtf8(std::string_view Latin1);

// Code points up to U+00FF become their byte; any other code point, and any
// malformed or overlong UTF-8 sequence, becomes Replacement.
std::string Utf8ToLatin1(std::string_view Utf8, char Replacement = '?');

}  // namespace harrowmark::platform
