#pragma once
// The user's regional settings as far as the controller shows them: the start
// time label and the decimal separator of the lost percentage.

#include <string>

namespace harrowmark::app {

class TUserLocale {
public:
    virtual ~TUserLocale() = default;

    // The current local date and time in the user's short date format, a
    // blank and the long time format.
    virtual std::string NowText() const = 0;
    virtual std::string DecimalSeparator() const = 0;
};

}  // namespace harrowmark::app
