/*
 * Converts between calendar parts, day numbers, milliseconds of the day and two double forms: days
 * since 1899-12-30 and total milliseconds. TStoredDateTime is the hub between the doubles, so
 * TimeStampFromDateTime goes through it instead of scaling the value directly. The functions that
 * return an optional check their input; the others are plain arithmetic and rely on valid parts.
 * Nothing here keeps state between calls.
 */
#include "db/engine/data/DateTimeCodec.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "db/engine/data/DataHeader.h"

namespace cairn {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (civil-from-days
// arithmetic on 400-year eras).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as months of the year before, so a leap day falls at the very end
    // of the shifted year and needs no special case.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The shifted month runs from 0 for March to 11 for February, and (153 * month + 2) / 5 gives
    // the days before it: April is 1, and 155 / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

TDateParts CivilFromDays(std::int64_t z)
{
    z += 719468;
    // Division truncates toward zero, so a negative count is first lowered by 146096 to land in
    // the era that contains it.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing. Day 1460, the 29 February that ends the fourth
    // year, becomes 1459 and stays in year 3 instead of spilling into year 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Subtracting this turns days since 1970 into day numbers, with 0001-01-01 as day 1.
const std::int64_t DayOneOffset = DaysFromCivil(1, 1, 1) - 1;
constexpr std::int32_t MaxDayNumber = 3652059;  // 9999-12-31

}  // namespace

bool IsValidDate(const TDateParts& date)
{
    static constexpr int DaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must pass here before it indexes DaysInMonth.
    if (date.Year < 1 || date.Year > 9999 || date.Month < 1 || date.Month > 12 || date.Day < 1) return false;
    const bool leap = (date.Year % 4 == 0 && date.Year % 100 != 0) || date.Year % 400 == 0;
    const int days = DaysInMonth[date.Month - 1] + (date.Month == 2 && leap ? 1 : 0);
    return date.Day <= days;
}

bool IsValidTime(const TTimeParts& t)
{
    return t.Hour >= 0 && t.Hour < 24 && t.Minute >= 0 && t.Minute < 60 && t.Second >= 0 && t.Second < 60 &&
           t.Millisecond >= 0 && t.Millisecond < 1000;
}

std::int32_t DayNumberFromDate(const TDateParts& date)
{
    return static_cast<std::int32_t>(
        DaysFromCivil(date.Year, static_cast<unsigned>(date.Month), static_cast<unsigned>(date.Day)) - DayOneOffset);
}

std::optional<TDateParts> DateFromDayNumber(std::int32_t dayNumber)
{
    if (dayNumber < 1 || dayNumber > MaxDayNumber) return std::nullopt;
    return CivilFromDays(dayNumber + DayOneOffset);
}

std::int32_t MsFromTime(const TTimeParts& t)
{
    return ((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond;
}

std::optional<TTimeParts> TimeFromMs(std::int32_t ms)
{
    if (ms < 0 || ms >= MsPerDay) return std::nullopt;
    return TTimeParts{ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000};
}

TStoredDateTime StoredFromDateTime(TDateTime value)
{
    // Truncation goes toward zero: -1.25 gives whole -1 and fraction 0.25, hence day 693593 and
    // 21600000 ms, which is 06:00.
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    auto day = static_cast<std::int64_t>(whole) + DateDelta;
    auto ms = static_cast<std::int64_t>(std::llround(fraction * MsPerDay));
    // The fraction is the time of day on both sides of the origin, so a time
    // rounded up to midnight is always the start of the following day.
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        ++day;
    }
    return {static_cast<std::int32_t>(day), static_cast<std::int32_t>(ms)};
}

TDateTime DateTimeFromStored(const TStoredDateTime& value)
{
    const double days = static_cast<double>(value.DayNumber - DateDelta);
    const double fraction = static_cast<double>(value.Ms) / MsPerDay;
    // Before the origin the fraction is subtracted, mirroring StoredFromDateTime: day 693593 at
    // 06:00 gives -1 - 0.25 = -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

double TimeStampFromStored(const TStoredDateTime& value)
{
    // The product is formed in double because it would overflow 32 bits from day 25 on.
    return static_cast<double>(value.DayNumber) * MsPerDay + value.Ms;
}

double TimeStampFromDateTime(TDateTime value)
{
    return TimeStampFromStored(StoredFromDateTime(value));
}

std::optional<TStoredDateTime> StoredFromTimeStamp(double timeStamp)
{
    constexpr double Limit = static_cast<double>(std::numeric_limits<std::int32_t>::max()) * MsPerDay;
    // Must come before the cast below, which is undefined for NaN, infinities and values beyond 64
    // bits. The limit also keeps the day within 32 bits.
    if (!std::isfinite(timeStamp) || std::fabs(timeStamp) > Limit)
        return std::nullopt;
    // Within the limit every value fits 64 bits; whole milliseconds only.
    const auto ms = static_cast<std::int64_t>(timeStamp);
    if (static_cast<double>(ms) != timeStamp)
        return std::nullopt;
    // Rounds the day down so that the milliseconds stay non-negative: -1 gives day -1 and 86399999
    // ms.
    const std::int64_t day = ms / MsPerDay - (ms % MsPerDay < 0 ? 1 : 0);
    return TStoredDateTime{static_cast<std::int32_t>(day), static_cast<std::int32_t>(ms - day * MsPerDay)};
}

TDateTime LocalNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const TDateParts date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    // A leap second is reported as 60; held at 59, because 23:59:60 would make 86400000 ms, which
    // TimeFromMs rejects.
    const TTimeParts time{local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                          static_cast<int>(now.tv_nsec / 1000000)};
    return DateTimeFromStored({DayNumberFromDate(date), MsFromTime(time)});
}

}  // namespace cairn
