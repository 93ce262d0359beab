/*
 * Streams JSON straight to the output, keeping only one flag per open bracket and one for a
 * pending key. Every value and key passes through BeforeValue, which places the comma, line break
 * and indentation, so a new kind of value must call it exactly once before writing. Nesting is not
 * checked: a Close without its Open would read an empty stack.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/Latin1Text.h"

namespace cairn::inspect {

using harrowmark::platform::Latin1ToUtf8;

void TJsonWriter::NewLine()
{
    FOut << '\n'
         << std::string(2 * FFirst.size(), ' ');
}

// A value after a key stays on the key's line; the key has already dealt with the comma.
void TJsonWriter::BeforeValue()
{
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    if (!FFirst.empty()) {
        if (!FFirst.back()) FOut << ',';
        FFirst.back() = false;
        NewLine();
    }
}

void TJsonWriter::Open(char bracket)
{
    BeforeValue();
    FOut << bracket;
    FFirst.push_back(true);
}

void TJsonWriter::Close(char bracket)
{
    // The level is popped before NewLine, so the bracket lines up with the line that opened it. An
    // empty level prints as {} or [] on one line.
    const bool empty = FFirst.back();
    FFirst.pop_back();
    if (!empty) NewLine();
    FOut << bracket;
    if (FFirst.empty()) FOut << '\n';
}

void TJsonWriter::Key(std::string_view latin1)
{
    BeforeValue();
    Quoted(Latin1ToUtf8(latin1));
    FOut << ": ";
    FAfterKey = true;
}

void TJsonWriter::Quoted(std::string_view utf8)
{
    FOut << '"';
    for (const char c : utf8) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative and be escaped as
        // control characters.
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            FOut << '\\' << c;
        } else if (code < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            FOut << escaped;
        } else {
            FOut << c;
        }
    }
    FOut << '"';
}

void TJsonWriter::String(std::string_view latin1)
{
    StringUtf8(Latin1ToUtf8(latin1));
}

void TJsonWriter::StringUtf8(std::string_view utf8)
{
    BeforeValue();
    Quoted(utf8);
}

void TJsonWriter::Integer(std::int64_t value)
{
    BeforeValue();
    FOut << value;
}

void TJsonWriter::Real(double value)
{
    BeforeValue();
    if (!std::isfinite(value)) {
        FOut << "null";
        return;
    }
    // The shortest text that reads back as the same double.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    FOut << std::string_view(text, static_cast<std::size_t>(result.ptr - text));
}

void TJsonWriter::RawNumber(std::string_view text)
{
    BeforeValue();
    FOut << text;
}

void TJsonWriter::Boolean(bool value)
{
    BeforeValue();
    FOut << (value ? "true" : "false");
}

void TJsonWriter::Null()
{
    BeforeValue();
    FOut << "null";
}

void TJsonWriter::Hex(const std::uint8_t* bytes, std::size_t size)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
    StringUtf8(text);
}

}  // namespace cairn::inspect
