/*
 * Builds one process-wide character map on first use, then compares and cases text through its
 * 256-entry tables. Both comparisons share one loop and differ only in how they rank a character.
 */
#include "db/engine/core/Locale.h"

#include "platform/Platform.h"

#include <algorithm>

namespace cairn {

using harrowmark::platform::Latin1Lower;
using harrowmark::platform::Latin1Upper;
namespace {

TLocaleCharMap BuildAnsiCharMap()
{
    TLocaleCharMap map;
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<std::uint8_t>(c);
        map.SortOrder[c] = byte;
        map.UpperCase[c] = Latin1Upper(byte);
        map.LowerCase[c] = Latin1Lower(byte);
    }
    return map;
}

// The first differing rank decides; if there is none, length does: "ab" sorts before "abc", and
// two empty texts are equal.
template <class Map>
int CompareMapped(std::string_view A, std::string_view B, Map Rank)
{
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int a = Rank(A[i]);
        const int b = Rank(B[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (A.size() == B.size())
        return 0;
    return A.size() < B.size() ? -1 : 1;
}

}  // namespace

int TLocaleCharMap::Compare(std::string_view A, std::string_view B) const
{
    // Without the cast, a character above 127 would be a negative index where char is signed.
    return CompareMapped(A, B, [this](char c) { return SortOrder[static_cast<std::uint8_t>(c)]; });
}

int TLocaleCharMap::CompareText(std::string_view A, std::string_view B) const
{
    // In the ANSI map "a" (97) and "A" (65) both rank 65, with no converted copies built.
    return CompareMapped(A, B, [this](char c) { return SortOrder[Upper(c)]; });
}

std::string TLocaleCharMap::ToUpper(std::string_view Text) const
{
    std::string out(Text);
    for (char& c : out)
        c = static_cast<char>(Upper(c));
    return out;
}

std::string TLocaleCharMap::ToLower(std::string_view Text) const
{
    std::string out(Text);
    for (char& c : out)
        c = static_cast<char>(Lower(c));
    return out;
}

const TLocaleCharMap& AnsiCharMap()
{
    // Initialised once, even when several threads make the first call together.
    static const TLocaleCharMap map = BuildAnsiCharMap();
    return map;
}

}  // namespace cairn
