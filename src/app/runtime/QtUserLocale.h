#pragma once
// TUserLocale from the system locale as Qt reports it.

#include "app/core/UserLocale.h"

#include <QDateTime>
#include <QString>

namespace harrowmark::app {

class TQtUserLocale final : public TUserLocale {
public:
    std::string NowText() const override;
    // A date and time as NowText writes it.
    static QString DateTimeText(const QDateTime& When);
    std::string DecimalSeparator() const override;
};

}  // namespace harrowmark::app
