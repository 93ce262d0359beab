/*
 * Both texts follow the system locale, which is asked for on each call and not kept.
 */
#include "app/runtime/QtUserLocale.h"

#include <QDateTime>
#include <QLocale>

namespace harrowmark::app {

std::string TQtUserLocale::NowText() const
{
    return DateTimeText(QDateTime::currentDateTime()).toStdString();
}

QString TQtUserLocale::DateTimeText(const QDateTime& When)
{
    const QLocale Locale = QLocale::system();
    // The date is in the short form and the time in the long one, joined by a single space.
    return Locale.toString(When.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           Locale.toString(When.time(), QLocale::LongFormat);
}

std::string TQtUserLocale::DecimalSeparator() const
{
    return QLocale::system().decimalPoint().toStdString();
}

}  // namespace harrowmark::app
