#pragma once
// TUserLocale from the system locale as Qt reports it.

#include "app/core/UserLocale.h"

namespace harrowmark::app {

class TQtUserLocale final : public TUserLocale {
public:
    std::string NowText() const override;
    std::string DecimalSeparator() const override;
};

}  // namespace harrowmark::app
