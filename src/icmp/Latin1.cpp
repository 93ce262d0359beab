/*
 * Converts between UTF-8 and ISO-8859-1 one character at a time, replacing what the single-byte
 * side can't hold and never failing on malformed input.
 */
#include "icmp/Latin1.h"

#include <cstdint>

namespace harrowmark::icmp {

std::string Latin1FromUtf8(std::string_view Text)
{
    std::string bytes;
    bytes.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size();) {
        const auto lead = static_cast<std::uint8_t>(Text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                           : (lead >> 3) == 0x1E ? 4 : 0;
        bool valid = length != 0 && i + length <= Text.size();
        // Strips the length marker bits from the lead byte. For C3 A9 the mask is 0x1F, leaving 3;
        // the loop then makes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(Text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        bytes.push_back(valid && code <= 0xFF ? static_cast<char>(code) : '?');
        // A malformed sequence advances one byte only, so decoding resumes at the next byte: a
        // cut-off E2 82 gives two question marks, while a complete character above U+00FF gives
        // one.
        i += valid ? length : 1;
    }
    return bytes;
}

std::string Utf8FromLatin1(std::string_view Bytes)
{
    std::string text;
    text.reserve(Bytes.size() * 2);
    for (const char c : Bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

}  // namespace harrowmark::icmp
