#include "app/runtime/QtUserLocale.h"

#include <QDateTime>
#include <QLocale>

namespace harrowmark::app {

std::string TQtUserLocale::NowText() const
{
    const QLocale Locale = QLocale::system();
    const QDateTime Now = QDateTime::currentDateTime();
    return (Locale.toString(Now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
            Locale.toString(Now.time(), QLocale::LongFormat))
        .toStdString();
}

std::string TQtUserLocale::DecimalSeparator() const
{
    return QLocale::system().decimalPoint().toStdString();
}

}  // namespace harrowmark::app
