#pragma once
// Locales of text comparison. The engine knows one: locale 0, "ANSI Standard",
// which orders 8-bit (ISO-8859-1) characters by their unsigned byte values and
// maps case by the ISO-8859-1 letter pairs. The collation of a table's text
// keys is stored on disk in the order of its index pages, so it must be the
// same on every machine that opens the table; that is why the engine does not
// borrow orderings from whatever locales a system happens to have installed.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cairn {

inline constexpr std::int32_t AnsiLocaleID = 0;

// How one locale compares and cases 8-bit text. Immutable once built.
struct TLocaleCharMap {
    std::array<std::uint8_t, 256> SortOrder{};  // rank of each character
    std::array<std::uint8_t, 256> UpperCase{};
    std::array<std::uint8_t, 256> LowerCase{};

    std::uint8_t Upper(char c) const { return UpperCase[static_cast<std::uint8_t>(c)]; }
    std::uint8_t Lower(char c) const { return LowerCase[static_cast<std::uint8_t>(c)]; }

    // <0, 0, >0 like memcmp, by SortOrder; a shorter text that is a prefix of
    // the other sorts first.
    int Compare(std::string_view A, std::string_view B) const;
    // The same after mapping both to upper case.
    int CompareText(std::string_view A, std::string_view B) const;
    std::string ToUpper(std::string_view Text) const;
    std::string ToLower(std::string_view Text) const;
};

struct TLocale {
    std::int32_t ID = 0;
    std::string Name;
    std::string ShortName;
};

// The map of locale 0; lives for the whole process.
const TLocaleCharMap& AnsiCharMap();

}  // namespace cairn
