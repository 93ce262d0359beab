/*
 * Splits a count of seconds into days and time of day, turns the days into a date by integer
 * arithmetic and writes every field at a fixed width, so the text exactly fills its buffer.
 */
#include "app/crash/UtcTime.h"

namespace harrowmark::app {

namespace {

struct TCivilDate {
    long long Year;
    int Month, Day;
};

// The proleptic Gregorian date of a day count since 1970-01-01, counted in
// 400-year eras that start on 1 March so the leap day ends each year.
TCivilDate CivilFromDays(long long Days) noexcept
{
    // Makes 0000-03-01 day 0. For 1970-01-01, 0 becomes 719468: era 4, day of era 135080, year of
    // era 369, day of year 306. Month index 10 is January, which belongs to the next calendar
    // year, hence 1600 + 369 + 1.
    Days += 719468;
    const long long Era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const long long DayOfEra = Days - Era * 146097;
    const long long YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    const long long DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    const long long MonthIndex = (5 * DayOfYear + 2) / 153;
    const int Day = static_cast<int>(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
    const int Month = static_cast<int>(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
    return {YearOfEra + Era * 400 + (Month <= 2 ? 1 : 0), Month, Day};
}

char* PutNumber(char* Out, long long Value, int Digits) noexcept
{
    for (int I = Digits - 1; I >= 0; --I) {
        Out[I] = static_cast<char>('0' + Value % 10);
        Value /= 10;
    }
    return Out + Digits;
}

}  // namespace

void FormatUtcTime(long long Seconds, char (&Text)[UtcTimeTextSize]) noexcept
{
    long long Days = Seconds / 86400, Rest = Seconds % 86400;
    // Division rounds toward zero, so times before 1970 borrow a day: -1 becomes day -1 and second
    // 86399, 1969-12-31 23:59:59.
    if (Rest < 0) {
        Rest += 86400;
        --Days;
    }
    TCivilDate Date = CivilFromDays(Days);
    // PutNumber writes four digits and no sign here; a year outside them gives 0000-00-00, with
    // the time of day kept.
    if (Date.Year < 0 || Date.Year > 9999) Date = {0, 0, 0};
    char* Out = PutNumber(Text, Date.Year, 4);
    *Out++ = '-';
    Out = PutNumber(Out, Date.Month, 2);
    *Out++ = '-';
    Out = PutNumber(Out, Date.Day, 2);
    *Out++ = ' ';
    Out = PutNumber(Out, Rest / 3600, 2);
    *Out++ = ':';
    Out = PutNumber(Out, Rest / 60 % 60, 2);
    *Out++ = ':';
    Out = PutNumber(Out, Rest % 60, 2);
    const char Zone[] = " UTC";
    // The array's own terminating zero is copied too and ends Text.
    for (const char C : Zone) *Out++ = C;
}

}  // namespace harrowmark::app
