// Date-time arithmetic and the fixed literal text forms.

#include <gtest/gtest.h>

#include "db/engine/data/DateTimeCodec.h"
#include "db/engine/data/LiteralText.h"

namespace cairn {
namespace {

// Checks the conversions between calendar dates, day numbers, TDateTime values, stored
// day-and-millisecond pairs and literal text. The codec tests come first because the text tests
// rely on the same day numbers and on StoredFromDateTime. Out-of-range input gives an empty result
// in the codec, while unreadable text throws EConvertError. Expected values are written out as
// numbers, so an error shared by both directions of a conversion still shows.
TEST(DateTimeCodec, DayNumbersCountFromYearOne)
{
    struct Case {
        TDateParts date;
        std::int32_t day;
    } cases[] = {
        {{1, 1, 1}, 1},
        {{1899, 12, 30}, 693594},
        {{2013, 1, 23}, 734891},
        {{2000, 2, 29}, 730179},
        {{9999, 12, 31}, 3652059},
    };
    // Each pair is checked both ways, so the two functions must be exact inverses at these points,
    // including a leap day and both ends of the range.
    for (const auto& c : cases) {
        EXPECT_EQ(DayNumberFromDate(c.date), c.day) << c.day;
        EXPECT_EQ(DateFromDayNumber(c.day), c.date) << c.day;
    }
    // One day below the first valid day and one above the last.
    EXPECT_FALSE(DateFromDayNumber(0));
    EXPECT_FALSE(DateFromDayNumber(3652060));
    EXPECT_FALSE(IsValidDate({2013, 2, 29}));
}

TEST(DateTimeCodec, TimeStampOfNoonOnTheTwentyThird)
{
    // TDateTime 0 is day 693594, so 41297 gives 693594 + 41297 = 734891, and the half day gives
    // 43,200,000 ms. The time stamp is 734891 * 86,400,000 + 43,200,000.
    const TDateTime noon = 41297.5;  // 2013-01-23 12:00
    const TStoredDateTime stored = StoredFromDateTime(noon);
    EXPECT_EQ(stored.DayNumber, 734891);
    EXPECT_EQ(stored.Ms, 43200000);
    EXPECT_EQ(TimeStampFromDateTime(noon), 63494625600000.0);
    const auto back = StoredFromTimeStamp(63494625600000.0);
    ASSERT_TRUE(back);
    EXPECT_EQ(DateTimeFromStored(*back), noon);
}

TEST(DateTimeCodec, FractionsRoundToMillisecondsAndCarry)
{
    EXPECT_EQ(StoredFromDateTime(1.0 - 1e-10).DayNumber, 693595);  // rounds up into the next day
    EXPECT_EQ(StoredFromDateTime(1.0 - 1e-10).Ms, 0);
    // For negative values the fraction still counts forward from midnight: -1.25 is one day before
    // day 693594, plus a quarter day of 21,600,000 ms.
    const TStoredDateTime before = StoredFromDateTime(-1.25);  // 1899-12-29 06:00
    EXPECT_EQ(before.DayNumber, 693593);
    EXPECT_EQ(before.Ms, 21600000);
    EXPECT_EQ(DateTimeFromStored(before), -1.25);
    // Half a millisecond lies before day 1, so there is no date for it.
    EXPECT_FALSE(StoredFromTimeStamp(0.5));
    EXPECT_FALSE(StoredFromTimeStamp(std::numeric_limits<double>::quiet_NaN()));
}

TEST(LiteralText, ReadsTimes)
{
    // Digits after the point are a count of milliseconds, not a decimal fraction: ".5" is 5 ms.
    // Hour 12 with "am" becomes 0.
    struct Case {
        const char* text;
        TTimeParts time;
    } cases[] = {
        {"12:30 am", {0, 30, 0, 0}},
        {"12:30 PM", {12, 30, 0, 0}},
        {"1:05 pm", {13, 5, 0, 0}},
        {"14:05", {14, 5, 0, 0}},
        {"14:05:07", {14, 5, 7, 0}},
        {"14:05:07.123", {14, 5, 7, 123}},
        {"10:00:00.5", {10, 0, 0, 5}},
        {" 9:01 ", {9, 1, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToTime(c.text), c.time) << c.text;
    // "13:00 PM" fails because hour 13 does not fit a 12-hour time, and "12:30:1.1000" because
    // 1000 ms is out of range.
    for (const char* bad : {"13:00 PM", "24:00", "12", "12:60", "ab:cd", "12:30:1.1000", ""}) {
        try {
            TextToTime(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            // The message must quote the text exactly as given, which EXPECT_THROW could not
            // check.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid time");
        }
    }
}

TEST(LiteralText, ReadsDatesAndDateTimes)
{
    EXPECT_EQ(TextToDate("2013-05-07"), (TDateParts{2013, 5, 7}));
    EXPECT_EQ(TextToDate("1-1-1"), (TDateParts{1, 1, 1}));
    EXPECT_THROW(TextToDate("2013-02-29"), EConvertError);
    EXPECT_THROW(TextToDate("2013/05/07"), EConvertError);
    EXPECT_THROW(TextToDate("0-1-1"), EConvertError);

    const TStoredDateTime both = StoredFromDateTime(TextToDateTime("2013-05-07 14:05:07.123"));
    EXPECT_EQ(both.DayNumber, 734995);
    // 14:05 is 50,700,000 ms, and 7.123 seconds add 7,123.
    EXPECT_EQ(both.Ms, 50707123);
    // A time alone falls on day 0, so the result is just the fraction of a day. A date alone has
    // no fraction.
    EXPECT_EQ(TextToDateTime("14:05"), 50700000 / 86400000.0);
    EXPECT_EQ(TextToDateTime("1899-12-31"), 1.0);
    try {
        TextToDateTime("2013-05-07 25:00");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        // A bad time part is reported with the whole text, not with the part that failed.
        EXPECT_STREQ(e.what(), "'2013-05-07 25:00' is not a valid date and time");
    }
}

TEST(LiteralText, ReadsBooleansAndNumbers)
{
    EXPECT_TRUE(TextToBoolean("tRuE"));
    EXPECT_FALSE(TextToBoolean("FALSE"));
    EXPECT_THROW(TextToBoolean("yes"), EConvertError);
    EXPECT_EQ(TextToFloat("1.5e-3"), 1.5e-3);
    EXPECT_EQ(TextToFloat(" -2.25 "), -2.25);
    EXPECT_THROW(TextToFloat("1,5"), EConvertError);
    EXPECT_THROW(TextToFloat("inf"), EConvertError);
    // Currency is an integer in units of 1/10000, with halves rounded away from zero: 1.00005 is
    // 10000.5 units and becomes 10001, and its negative becomes -10001.
    struct Case {
        const char* text;
        std::int64_t value;
    } currencies[] = {
        {"1.00005", 10001},
        {"-1.00005", -10001},
        {"12.3456789", 123457},
        {".5", 5000},
        {"2e3", 20000000},
        {"0.00004", 0},
    };
    for (const auto& c : currencies) EXPECT_EQ(TextToCurrency(c.text), c.value) << c.text;
    EXPECT_THROW(TextToCurrency("1e30"), EConvertError);
    EXPECT_EQ(TextToInteger("-32768"), -32768);
    EXPECT_THROW(TextToInteger("12a"), EConvertError);
    EXPECT_THROW(TextToInteger("99999999999999999999"), EConvertError);
    EXPECT_EQ(TextToInteger("+5"), 5);
    EXPECT_EQ(TextToFloat("+.5"), 0.5);
    // Each text must fail in all three readers, including a second sign inside an exponent and a
    // sign with no digits.
    for (const char* twoSigns : {"+-5", "++5", "+-0.5", "1e+-2", "+"}) {
        EXPECT_THROW(TextToInteger(twoSigns), EConvertError) << twoSigns;
        EXPECT_THROW(TextToFloat(twoSigns), EConvertError) << twoSigns;
        EXPECT_THROW(TextToCurrency(twoSigns), EConvertError) << twoSigns;
    }
}

TEST(LiteralText, WritesFixedForms)
{
    EXPECT_EQ(DateToText({2013, 5, 7}), "2013-05-07");
    EXPECT_EQ(DateToText({12, 1, 2}), "0012-01-02");
    EXPECT_EQ(TimeToText({14, 5, 0, 0}, true), "14:05");
    EXPECT_EQ(TimeToText({14, 5, 0, 0}, false), "02:05 PM");
    EXPECT_EQ(TimeToText({0, 5, 0, 0}, false), "12:05 AM");
    // Milliseconds are written without leading zeros, matching how TextToTime reads them back.
    EXPECT_EQ(TimeToText({14, 5, 7, 5}, true), "14:05:07.5");
    // With zero seconds both the seconds and the milliseconds are left out, so this form does not
    // carry the 500 ms.
    EXPECT_EQ(TimeToText({10, 0, 0, 500}, true), "10:00");
    EXPECT_EQ(TimeToText({10, 0, 1, 50}, true), "10:00:01.50");
    EXPECT_EQ(DateTimeToText(41297.5, true), "2013-01-23 12:00");
    EXPECT_EQ(BooleanToText(true), "True");
    EXPECT_EQ(FloatToText(0.1), "0.1");
    // Floats are written with at most 15 significant digits.
    EXPECT_EQ(FloatToText(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(FloatToText(1e20), "1E+20");
    EXPECT_EQ(CurrencyToText(-15000), "-1.5");
    EXPECT_EQ(CurrencyToText(123457), "12.3457");
    EXPECT_EQ(CurrencyToText(20000), "2");
    // The quote is doubled, and the carriage return is moved out of the literal as #13, after
    // which an empty literal follows.
    EXPECT_EQ(QuotedSQLText("It's\r"), "'It''s'+#13+''");
}

}  // namespace
}  // namespace cairn
