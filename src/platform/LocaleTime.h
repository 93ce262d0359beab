#pragma once
// The user's locale texts for writing times: the time separator and the
// designators for before and after noon, in ISO-8859-1 like the engine's
// other 8-bit text.

#include <string>
#include <string_view>

namespace harrowmark::platform {

struct TLocaleTimeTexts {
    char TimeSeparator = ':';
    std::string AmDesignator = "AM";
    std::string PmDesignator = "PM";
};

// From a locale's strftime time format (the separator is the first character
// written after a conversion, ':' when none) and its designators. A locale
// without designators gets "AM" and "PM", or 02:05 and 14:05 would be written
// alike on the 12-hour clock.
TLocaleTimeTexts TimeTextsFrom(std::string_view TimeFormat, std::string_view Am, std::string_view Pm);

// The texts of the locale the environment names for times (LC_TIME, LC_ALL,
// LANG), converted from the locale's character set.
TLocaleTimeTexts UserLocaleTimeTexts();

}  // namespace harrowmark::platform
