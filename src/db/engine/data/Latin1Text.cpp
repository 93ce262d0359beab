/*
 * Changes case, compares and trims 8-bit text byte by byte, independent of the process locale.
 * Bytes are converted to unsigned char first, so codes above 127 do not turn negative where char
 * is signed.
 */
#include "db/engine/data/Latin1Text.h"

#include <algorithm>
#include <cstring>

namespace cairn {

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
    // Case mapping works byte for byte and cannot change a length, so different sizes already mean
    // different texts.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Latin1Upper(static_cast<unsigned char>(a[i])) != Latin1Upper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The result points into the caller's characters and must not outlive them.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

int CompareBytes(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    // An empty view may hold a null pointer, which memcmp must not be given.
    if (common > 0) {
        const int c = std::memcmp(a.data(), b.data(), common);
        if (c != 0) return c;
    }
    // When one text begins with the other, the shorter sorts first: "AB" before "ABC".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace cairn
