#pragma once
// Calendar arithmetic for the stored date and time values.
//
// Records store a DATE as a day number (0001-01-01 is day 1, so 1899-12-30 is
// day 693594), a TIME as milliseconds since midnight and a TIMESTAMP as the
// double day number * 86400000 + milliseconds. Callers above the engine hold a
// date-time as a day count with a fraction since 1899-12-30 (TDateTime); for
// days before that origin the fraction is taken as its absolute value, so
// -1.25 is 1899-12-29 06:00.

#include <cstdint>
#include <optional>

namespace cairn {

using TDateTime = double;

inline constexpr std::int32_t MsPerDay = 86400000;

struct TDateParts {
    int Year = 0, Month = 0, Day = 0;
    bool operator==(const TDateParts&) const = default;
};

struct TTimeParts {
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    bool operator==(const TTimeParts&) const = default;
};

// Proleptic Gregorian calendar, years 1 to 9999.
bool IsValidDate(const TDateParts& date);
bool IsValidTime(const TTimeParts& time);

// Precondition: IsValidDate(date).
std::int32_t DayNumberFromDate(const TDateParts& date);
// Empty for day numbers outside 0001-01-01 .. 9999-12-31.
std::optional<TDateParts> DateFromDayNumber(std::int32_t dayNumber);

std::int32_t MsFromTime(const TTimeParts& time);
// Empty unless 0 <= ms < 86400000.
std::optional<TTimeParts> TimeFromMs(std::int32_t ms);

struct TStoredDateTime {
    std::int32_t DayNumber = 0;
    std::int32_t Ms = 0;
};

// Day number = whole days + 693594, milliseconds = fraction * 86400000 rounded
// (a fraction that rounds to a whole day moves to the next day).
TStoredDateTime StoredFromDateTime(TDateTime value);
TDateTime DateTimeFromStored(const TStoredDateTime& value);

double TimeStampFromStored(const TStoredDateTime& value);
double TimeStampFromDateTime(TDateTime value);
// Empty when the double is not a whole number of milliseconds in range
// (a damaged record); the day may then still be outside the calendar.
std::optional<TStoredDateTime> StoredFromTimeStamp(double timeStamp);

// The current local date and time, to the millisecond.
TDateTime LocalNow();

}  // namespace cairn
