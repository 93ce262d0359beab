#pragma once
// Date and time patterns for writing values as text, such as "yyyy-mm-dd"
// and "hh:mm:ss.zzz ampm". A pattern is read once and then formats any
// number of values.
//
// Specifiers (any letter case):
//   yyyy  year, four digits       yy    year, last two digits
//   mm    month, two digits       m     month
//   dd    day, two digits         d     day
//   hh    hour, two digits        h     hour
//   nn    minutes, two digits     n     minutes
//   mm/m  minutes when directly after an hour specifier
//   ss    seconds, two digits     s     seconds
//   zzz   milliseconds, three     z     milliseconds
//   ampm  the locale's designator for before or after noon; the hours then
//         run on the 12-hour clock (12 for midnight and noon)
//   :     the locale's time separator
//   "..." or '...' literal text; any other character stands for itself

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/engine/data/DateTimeCodec.h"
#include "platform/Platform.h"

namespace cairn {

using TTimeTexts = harrowmark::platform::TLocaleTimeTexts;

class TDateTimePattern {
public:
    TDateTimePattern(std::string_view Pattern, const TTimeTexts& Texts);

    // Writes the value at Out, at most MaxLength() characters, and returns
    // the end. Parts the pattern asks for but the value lacks (the time of a
    // DATE) count as zero.
    char* Format(const TDateParts& Date, const TTimeParts& Time, char* Out) const;
    void Format(const TDateParts& Date, const TTimeParts& Time, std::string& Out) const;
    std::size_t MaxLength() const { return FMaxLength; }

private:
    enum class TKind : std::uint8_t {
        Literal,
        Year4,
        Year2,
        Month,
        Day,
        Hour,
        Minute,
        Second,
        Milli3,
        Milli1,
        AmPm
    };
    struct TElement {
        TKind Kind;
        bool TwoDigits;
        std::string Text;  // of a literal
    };

    void AddLiteral(std::string_view Text);
    std::size_t AddSpecifier(std::string_view Pattern, std::size_t Pos, bool& AfterHour);

    std::vector<TElement> FElements;
    bool FTwelveHour = false;
    std::size_t FMaxLength = 0;
    TTimeTexts FTexts;
};

}  // namespace cairn
