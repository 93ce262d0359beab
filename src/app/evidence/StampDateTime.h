#pragma once
// The log table's stamps (local time, day 1 being 0001-01-01) as Qt's local
// date and time and back, and the local zone's offset at a moment as text.

#include <QDateTime>
#include <QString>

namespace harrowmark::app {

QDateTime StampDateTime(double Stamp);
double StampOf(const QDateTime& When);
// The offset from UTC of a local date and time, as "+01:00" or "-05:30".
QString ZoneOffsetText(const QDateTime& Local);

}  // namespace harrowmark::app
