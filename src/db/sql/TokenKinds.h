#pragma once
// The kinds of token the lexer tells apart. Kinds 0 to 7 are classes; any
// other kind is a one-character token whose kind is the character itself.
// The two never collide because every byte up to 32 is skipped as a blank.

#include <cstdint>

namespace cairn {

using TTokenKind = std::uint8_t;

inline constexpr TTokenKind TokenEnd = 0;          // the NUL that ends the text
inline constexpr TTokenKind TokenIdentifier = 1;   // the only kind that can be a keyword
inline constexpr TTokenKind TokenBracketName = 2;  // [name]
inline constexpr TTokenKind TokenString = 3;       // 'text', '' inside for one quote
inline constexpr TTokenKind TokenQuotedName = 4;   // "name", "" inside for one quote
inline constexpr TTokenKind TokenCharConst = 5;    // #9
inline constexpr TTokenKind TokenInteger = 6;
inline constexpr TTokenKind TokenReal = 7;

// Identifiers start with an ASCII letter, '_' or a byte 128..254 and go on
// with those, digits, '!', '$' and '@'. Byte 255 never belongs to one.
inline bool IsIdentifierStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 128 && c <= 254);
}

inline bool IsIdentifierChar(unsigned char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '!' || c == '$' || c == '@';
}

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Keywords compare by ASCII letters alone, whatever the process locale is, so
// a statement means the same on every machine.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace cairn
