// The SQL layer's literal texts, both ways.

#include "db/sql/SqlLiterals.h"

#include <gtest/gtest.h>

namespace cairn {
namespace {

// Builds the expected value from a day number and milliseconds since midnight, without going
// through any of the text functions under test.
TDateTime At(TDateParts Date, TTimeParts Time)
{
    return DateTimeFromStored({DayNumberFromDate(Date), MsFromTime(Time)});
}

// A time without a date lies on 30 December 1899, day zero of a TDateTime.
TDateTime TimeOfDay(TTimeParts Time) { return At({1899, 12, 30}, Time); }

TEST(SqlLiterals, ReadTextsInTheirFixedForms)
{
    // The function pointer lets one table drive all three readers. At 12 the am and pm rules
    // differ: 12:30 am is 00:30 but 12:30 PM stays 12:30. The digits after the seconds are a plain
    // count of milliseconds, so .5 means 5 ms, not half a second.
    struct Case {
        const char* Text;
        TDateTime (*Read)(std::string_view);
        TDateTime Value;
    } cases[] = {
        {"12:30 am", AnsiStrToTime, TimeOfDay({0, 30, 0, 0})},
        {"12:30 PM", AnsiStrToTime, TimeOfDay({12, 30, 0, 0})},
        {"1:05 pm", AnsiStrToTime, TimeOfDay({13, 5, 0, 0})},
        {"14:05:07.5", AnsiStrToTime, TimeOfDay({14, 5, 7, 5})},
        {"2013-05-07", AnsiStrToDate, At({2013, 5, 7}, {})},
        {"2013-05-07 14:05:07.123", AnsiStrToDateTime, At({2013, 5, 7}, {14, 5, 7, 123})},
        {"14:05", AnsiStrToDateTime, TimeOfDay({14, 5, 0, 0})},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Read(c.Text), c.Value) << c.Text;
    EXPECT_TRUE(AnsiStrToBoolean("true"));
    EXPECT_EQ(AnsiStrToFloat("1.5e-3"), 1.5e-3);
    // Currency is a whole number of ten-thousandths. -12.34565 would be -123456.5, and the half is
    // rounded away from zero.
    EXPECT_EQ(AnsiStrToCurr("-12.34565"), -123457);
}

TEST(SqlLiterals, RefuseTextsWithTheConversionMessage)
{
    // Each text has the right shape but a value out of range: hour 13 with PM, 29 February in a
    // year that isn't a leap year, and hour 24. The message names the kind that was asked for.
    struct Case {
        const char* Text;
        TDateTime (*Read)(std::string_view);
        const char* Message;
    } cases[] = {
        {"13:00 PM", AnsiStrToTime, "'13:00 PM' is not a valid time"},
        {"2013-02-29", AnsiStrToDate, "'2013-02-29' is not a valid date"},
        {"2013-05-07 24:00", AnsiStrToDateTime, "'2013-05-07 24:00' is not a valid date and time"},
    };
    for (const auto& c : cases) {
        // EXPECT_THROW would check only the type of the exception. Catching it here allows its
        // message to be compared, and reaching the line after the call is itself a failure.
        try {
            c.Read(c.Text);
            ADD_FAILURE() << c.Text;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    EXPECT_THROW(AnsiStrToBoolean("yes"), EConvertError);
}

TEST(SqlLiterals, WriteFixedForms)
{
    const TDateTime afternoon = At({2013, 5, 7}, {14, 5, 7, 5});
    // The flag chooses between the 24-hour form (true) and AM/PM (false). Zero seconds are left
    // out together with the milliseconds, so 10:00:00.500 is written as 10:00. In a quoted string
    // an apostrophe is doubled, and a carriage return leaves the quotes as #13.
    const std::pair<std::string, std::string> cases[] = {
        {DateToAnsiStr(afternoon), "2013-05-07"},
        {TimeToAnsiStr(TimeOfDay({14, 5, 0, 0}), true), "14:05"},
        {TimeToAnsiStr(TimeOfDay({14, 5, 0, 0}), false), "02:05 PM"},
        {TimeToAnsiStr(TimeOfDay({0, 30, 0, 0}), false), "12:30 AM"},
        {TimeToAnsiStr(afternoon, true), "14:05:07.5"},
        {TimeToAnsiStr(TimeOfDay({10, 0, 0, 500}), true), "10:00"},
        {DateTimeToAnsiStr(afternoon, true), "2013-05-07 14:05:07.5"},
        {BooleanToAnsiStr(false), "False"},
        {FloatToAnsiStr(0.1), "0.1"},
        {CurrToAnsiStr(123450), "12.345"},
        {QuotedSQLStr("It's\r"), "'It''s'+#13+''"},
        {QuotedSQLStr(""), "''"},
    };
    for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
    // What is written reads back, except where milliseconds lose their zeros.
    EXPECT_EQ(AnsiStrToDateTime(DateTimeToAnsiStr(At({2013, 5, 7}, {14, 5, 7, 123}), true)),
              At({2013, 5, 7}, {14, 5, 7, 123}));
    // Only the time of afternoon is written, so it reads back on day zero. Its 5 ms survive
    // because .5 is read as 5 again.
    EXPECT_EQ(AnsiStrToTime(TimeToAnsiStr(afternoon, false)), TimeOfDay({14, 5, 7, 5}));
    // A billion days lies far beyond any date that can be written.
    EXPECT_THROW(DateToAnsiStr(1e9), EConvertError);
}

}  // namespace
}  // namespace cairn
