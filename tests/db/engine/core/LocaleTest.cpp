/*
 * Pins down locale 0 and the character map behind it. The first two tests call Initialize before
 * asking the engine for locales; the others take the map straight from AnsiCharMap and need no
 * engine. Together they fix exact results for ordering and case conversion of 8-bit text.
 */
#include "db/engine/core/DataEngine.h"

#include <gtest/gtest.h>

namespace cairn {
namespace {

TEST(Locale, ListHoldsTheBuiltInLocaleAfterInitialize)
{
    TDataEngine engine;
    engine.Initialize();
    const std::vector<TLocale> locales = engine.Locales();
    ASSERT_FALSE(locales.empty());
    EXPECT_EQ(locales[0].ID, 0);
    EXPECT_EQ(locales[0].Name, "ANSI Standard");
    EXPECT_EQ(locales[0].ShortName, "ANSI");
    EXPECT_TRUE(engine.IsValidLocale(0));
    EXPECT_FALSE(engine.IsValidLocale(1033));
    EXPECT_FALSE(engine.IsValidLocale(-1));
    EXPECT_EQ(engine.FindLocale("ansi standard"), 0);
    EXPECT_EQ(engine.FindLocale("Ansi"), 0);
    EXPECT_EQ(engine.FindLocale("English"), std::nullopt);
}

TEST(Locale, UnknownIDsGetTheMapOfLocaleZero)
{
    TDataEngine engine;
    engine.Initialize();
    // Addresses are compared, so ID 1033 must yield the very same map object, not an equal copy.
    EXPECT_EQ(&engine.GetLocaleCharMap(1033), &engine.GetLocaleCharMap(0));
}

// Locale 0 orders by unsigned byte value: characters above 0x7F sort after
// 'z', never before 'A' as a signed comparison would have it.
TEST(Locale, LocaleZeroComparesUnsignedBytes)
{
    const TLocaleCharMap& map = AnsiCharMap();
    const struct {
        std::string A, B;
        int Expected;
    } cases[] = {
        {"abc", "abc", 0},
        {"ab", "abc", -1},
        {"abd", "abc", 1},
        {"\xE9", "z", 1},  // é after z
        {"\x80", "\x7F", 1},
        {"Z", "a", -1},  // case counts in a plain comparison
        {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.A + " / " + c.B);
        EXPECT_EQ(map.Compare(c.A, c.B), c.Expected);
        EXPECT_EQ(map.Compare(c.B, c.A), -c.Expected);
    }
    // The literals are split because \xDFe would read as one long hex escape. 0xDF has no capital
    // in Latin-1 and has to match itself.
    EXPECT_EQ(map.CompareText("Stra\xDF"
                              "e",
                              "STRA\xDF"
                              "E"),
              0);
    EXPECT_EQ(map.CompareText("\xE9t\xE9", "\xC9T\xC9"), 0);
    // By bytes 'a' (0x61) comes after 'B' (0x42); only folded case puts it first.
    EXPECT_LT(map.CompareText("a", "B"), 0);
}

TEST(Latin1, CasePairs)
{
    const TLocaleCharMap& map = AnsiCharMap();
    // Pairs lie 0x20 apart, as 0xE0 and 0xC0, but the last four bytes have no capital in Latin-1
    // and must stay.
    EXPECT_EQ(map.ToUpper("abc\xE0\xFE\xF7\xFF\xDF\xB5"), "ABC\xC0\xDE\xF7\xFF\xDF\xB5");
    EXPECT_EQ(map.ToLower("ABC\xC0\xDE\xD7"), "abc\xE0\xFE\xD7");
}

}  // namespace
}  // namespace cairn
