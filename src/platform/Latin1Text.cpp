#include "platform/Latin1Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace harrowmark::platform {
namespace {

// Length of the UTF-8 sequence that starts with Lead, or 0 when it cannot lead.
std::size_t SequenceLength(std::uint8_t Lead)
{
    if (Lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (Lead >= 0xC2 && Lead <= 0xDF)
        return 2;
    if (Lead >= 0xE0 && Lead <= 0xEF)
        return 3;
    if (Lead >= 0xF0 && Lead <= 0xF4)
        return 4;
    return 0;
}

bool IsContinuation(std::uint8_t c)
{
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::string Latin1ToUtf8(std::string_view Latin1)
{
    std::string out;
    out.reserve(Latin1.size());
    for (const char ch : Latin1) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits go into the lead, the low six into the
            // continuation.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToLatin1(std::string_view Utf8, char Replacement)
{
    return Utf8ToLatin1(Utf8, Replacement, nullptr);
}

std::string Utf8ToLatin1(std::string_view Utf8, char Replacement,
                         const std::function<void(const TReplacedCharacter&)>& Replaced)
{
    std::string out;
    out.reserve(Utf8.size());
    const auto replace = [&](std::uint32_t CodePoint, bool Malformed) {
        if (Replaced)
            Replaced({out.size(), CodePoint, Malformed});
        out += Replacement;
    };
    std::size_t i = 0;
    while (i < Utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(Utf8[i]);
        std::size_t length = SequenceLength(lead);
        bool valid = length != 0 && i + length <= Utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = IsContinuation(static_cast<std::uint8_t>(Utf8[i + k]));
        if (!valid) {
            replace(lead, true);  // one replacement per bad byte, then resynchronise
            ++i;
            continue;
        }
        std::uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(Utf8[i + k]) & 0x3F);
        const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        if (length <= 2 && codePoint <= 0xFF)
            out += static_cast<char>(codePoint);
        else
            replace(codePoint, overlong || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF);
        i += length;
    }
    return out;
}

std::uint8_t Latin1Upper(std::uint8_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<std::uint8_t>(c - 0x20);
    return c;
}

std::uint8_t Latin1Lower(std::uint8_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<std::uint8_t>(c + 0x20);
    return c;
}

std::string UpperText(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = static_cast<char>(Latin1Upper(static_cast<unsigned char>(c)));
    return result;
}

std::string LowerText(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = static_cast<char>(Latin1Lower(static_cast<unsigned char>(c)));
    return result;
}

bool SameTextNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Latin1Upper(static_cast<unsigned char>(a[i])) != Latin1Upper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

int CompareBytes(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    if (common > 0) {
        const int c = std::memcmp(a.data(), b.data(), common);
        if (c != 0) return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace harrowmark::platform
