/*
 * Converts SQL literal texts to and from callers' values, mostly by forwarding to the shared text
 * conversions. Dates and times pass through a stored form of day number and milliseconds,
 * range-checked before the date-only and time-only formatters use it.
 */
#include "db/sql/SqlLiterals.h"

namespace cairn {

namespace {

TStoredDateTime Stored(TDateTime Value)
{
    const TStoredDateTime stored = StoredFromDateTime(Value);
    // Both halves are checked even when the caller wants one, so DateToAnsiStr and TimeToAnsiStr
    // can dereference their optionals without a test.
    if (!DateFromDayNumber(stored.DayNumber) || !TimeFromMs(stored.Ms))
        throw EConvertError("Invalid date and time value");
    return stored;
}

}  // namespace

TDateTime AnsiStrToDate(std::string_view Text)
{
    return DateTimeFromStored({DayNumberFromDate(TextToDate(Text)), 0});
}

TDateTime AnsiStrToTime(std::string_view Text)
{
    // The cast comes first to avoid integer division: 06:00 is 21600000 ms, giving 0.25 of a day.
    return static_cast<TDateTime>(MsFromTime(TextToTime(Text))) / MsPerDay;
}

TDateTime AnsiStrToDateTime(std::string_view Text) { return TextToDateTime(Text); }
bool AnsiStrToBoolean(std::string_view Text) { return TextToBoolean(Text); }
double AnsiStrToFloat(std::string_view Text) { return TextToFloat(Text); }
std::int64_t AnsiStrToCurr(std::string_view Text) { return TextToCurrency(Text); }

std::string DateToAnsiStr(TDateTime Value)
{
    return DateToText(*DateFromDayNumber(Stored(Value).DayNumber));
}

std::string TimeToAnsiStr(TDateTime Value, bool MilitaryTime)
{
    return TimeToText(*TimeFromMs(Stored(Value).Ms), MilitaryTime);
}

std::string DateTimeToAnsiStr(TDateTime Value, bool MilitaryTime) { return DateTimeToText(Value, MilitaryTime); }
std::string BooleanToAnsiStr(bool Value) { return BooleanToText(Value); }
std::string FloatToAnsiStr(double Value) { return FloatToText(Value); }
std::string CurrToAnsiStr(std::int64_t TenThousandths) { return CurrencyToText(TenThousandths); }
std::string QuotedSQLStr(std::string_view Text) { return QuotedSQLText(Text); }

}  // namespace cairn
