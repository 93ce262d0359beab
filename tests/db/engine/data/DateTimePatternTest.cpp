// Date and time patterns: the specifiers, the 12-hour clock at its edges,
// minutes after hours, literal text, and the locale's texts.

#include <gtest/gtest.h>

#include "db/engine/data/DateTimePattern.h"

namespace cairn {
namespace {

// The output starts with a "<" that must still be there afterwards, which shows that Format
// appends to the string and does not replace it.
std::string Formatted(std::string_view Pattern, TDateParts Date, TTimeParts Time, const TTimeTexts& Texts = {})
{
    std::string out = "<";
    TDateTimePattern(Pattern, Texts).Format(Date, Time, out);
    return out;
}

TEST(DateTimePattern, WritesEachSpecifier)
{
    // "mm" means minutes once an hour specifier has gone before and the month otherwise, so "mm hh
    // mm" gives 06 03 45; quoted text in between does not break this. "ampm" switches the hours to
    // the 12-hour clock even though it stands at the end: 0 becomes 12 AM and 14 becomes 02 PM. An
    // unclosed quote runs to the end of the pattern.
    struct Case {
        const char* Pattern;
        TDateParts Date;
        TTimeParts Time;
        const char* Expected;
    } cases[] = {
        {"yyyy-mm-dd", {2013, 5, 7}, {}, "<2013-05-07"},
        {"yyyy-mm-dd", {33, 12, 31}, {}, "<0033-12-31"},
        {"YY/M/D", {2009, 5, 7}, {}, "<09/5/7"},
        {"hh:mm:ss.zzz ampm", {}, {14, 5, 7, 123}, "<02:05:07.123 PM"},
        {"hh:mm:ss.zzz ampm", {}, {0, 0, 0, 0}, "<12:00:00.000 AM"},
        {"hh:mm:ss.zzz ampm", {}, {12, 59, 59, 999}, "<12:59:59.999 PM"},
        {"hh:mm:ss.zzz ampm", {}, {11, 59, 59, 9}, "<11:59:59.009 AM"},
        {"HH:MM:SS", {}, {23, 4, 5, 0}, "<23:04:05"},
        {"h:n:s z", {}, {7, 8, 9, 10}, "<7:8:9 10"},
        {"hh 'mm' mm", {}, {1, 2, 0, 0}, "<01 mm 02"},
        {"\"yy\"yy mm", {2024, 6, 1}, {}, "<yy24 06"},
        {"mm hh mm", {2024, 6, 1}, {3, 45, 0, 0}, "<06 03 45"},
        {"yyyy-mm-dd hh:mm", {2024, 6, 1}, {3, 45, 0, 0}, "<2024-06-01 03:45"},
        {"'unclosed", {}, {}, "<unclosed"},
        {"", {}, {}, "<"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formatted(c.Pattern, c.Date, c.Time), c.Expected) << c.Pattern;
}

TEST(DateTimePattern, TakesTheLocaleSeparatorAndDesignators)
{
    // The ":" in a pattern stands for the locale's separator and comes out as "." here. The first
    // designator serves the morning, the second the afternoon.
    const TTimeTexts texts{'.', "vm", "nm"};
    EXPECT_EQ(Formatted("hh:mm ampm", {}, {13, 7, 0, 0}, texts), "<01.07 nm");
    EXPECT_EQ(Formatted("hh:mm ampm", {}, {1, 7, 0, 0}, texts), "<01.07 vm");
}

}  // namespace
}  // namespace cairn
