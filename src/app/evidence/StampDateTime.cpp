/*
 * Converts by splitting a stamp into a day number and the milliseconds within that day, and by
 * shifting day numbers to Julian days and back.
 */
#include "app/evidence/StampDateTime.h"

#include "app/history/HistoryReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace harrowmark::app {

namespace {

// The Julian day of 0001-01-01, day 1 of the table's day numbers.
constexpr qint64 JulianDayOfDayOne = 1721426;

}  // namespace

QDateTime StampDateTime(double Stamp)
{
    // Rounding down keeps the rest in Ms from being negative.
    const auto Day = static_cast<qint64>(std::floor(Stamp / MsPerDay));
    const auto Ms = static_cast<int>(Stamp - static_cast<double>(Day) * MsPerDay);
    return {QDate::fromJulianDay(Day - 1 + JulianDayOfDayOne), QTime::fromMSecsSinceStartOfDay(Ms)};
}

double StampOf(const QDateTime& When)
{
    // The inverse of the shift above: JulianDayOfDayOne itself gives day 1.
    const auto Day = static_cast<std::int32_t>(When.date().toJulianDay() - JulianDayOfDayOne + 1);
    return HistoryStamp(Day, When.time().msecsSinceStartOfDay());
}

QString ZoneOffsetText(const QDateTime& Local)
{
    // The sign is taken off first and written once: -19800 seconds give 330 minutes, hence
    // "-05:30".
    const int Minutes = std::abs(Local.offsetFromUtc()) / 60;
    return QString("%1%2:%3")
        .arg(Local.offsetFromUtc() < 0 ? '-' : '+')
        .arg(Minutes / 60, 2, 10, QChar('0'))
        .arg(Minutes % 60, 2, 10, QChar('0'));
}

}  // namespace harrowmark::app
