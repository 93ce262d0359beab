/*
 * Pins how a time format and two designators become the separator and the AM/PM texts, first from
 * fixed inputs, then from the user's own locale.
 */
#include "platform/LocaleTime.h"

#include <gtest/gtest.h>

namespace harrowmark::platform {
namespace {

TEST(LocaleTime, SeparatorFromTheTimeFormatAndDesignatorsWithFallback)
{
    struct Case {
        const char* Format;
        const char* Am;
        const char* Pm;
        // One empty designator replaces both: "vorm." with "" gives AM and PM, not a mixed pair.
        TLocaleTimeTexts Expected;
    } cases[] = {
        {"%H:%M:%S", "AM", "PM", {':', "AM", "PM"}},
        {"%H.%M.%S", "", "", {'.', "AM", "PM"}},  // no designators: 02:05 and 14:05 must differ
        {"%OH%Eh%M", "vorm.", "", {':', "AM", "PM"}},
        {"%T", "a.m.", "p.m.", {':', "a.m.", "p.m."}},
        {"%-I,%M %p", "AM", "PM", {',', "AM", "PM"}},
        {"", "", "", {':', "AM", "PM"}},
    };
    for (const Case& c : cases) {
        const TLocaleTimeTexts texts = TimeTextsFrom(c.Format, c.Am, c.Pm);
        EXPECT_EQ(texts.TimeSeparator, c.Expected.TimeSeparator) << c.Format;
        EXPECT_EQ(texts.AmDesignator, c.Expected.AmDesignator) << c.Format;
        EXPECT_EQ(texts.PmDesignator, c.Expected.PmDesignator) << c.Format;
    }
}

TEST(LocaleTime, TheUserLocaleAlwaysHasDesignators)
{
    const TLocaleTimeTexts texts = UserLocaleTimeTexts();
    EXPECT_FALSE(texts.AmDesignator.empty());
    // The texts differ by machine, so the test asks only that morning and afternoon can be told
    // apart.
    EXPECT_NE(texts.AmDesignator, texts.PmDesignator);
}

}  // namespace
}  // namespace harrowmark::platform
