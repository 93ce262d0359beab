#pragma once
// The fixed, locale-independent text forms of literal values. Default,
// minimum and maximum texts of field definitions, the value conversions
// between field types and the SQL layer's literal conversions all use these,
// so a table reads the same in every locale.
//
// Reading forms:
//   date       Y-M-D, each part an integer, a valid calendar date
//   time       H:M[:S[.MS]] with an optional AM or PM anywhere (12-hour
//              clock); MS is a whole number of milliseconds (".5" is 5 ms)
//   date-time  "date time", a time alone (on day 0), or a date alone
//   Boolean    TRUE or FALSE in any letter case
//   number     '.' is the decimal point; optional exponent
// Writing forms:
//   date       YYYY-MM-DD (the year has at least four digits)
//   time       HH:MM, then :SS only when the seconds are not 0, then .MS
//              only when the milliseconds are not 0 too (no leading zeros);
//              without military time a 12-hour clock and " AM"/" PM"
//   Boolean    True / False
//   float      15 significant digits in general format
//   currency   at most four decimals, no trailing zeros
//
// Failures raise EConvertError, a conversion error that carries no engine
// error code; its text names the offending input.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "db/engine/data/DateTimeCodec.h"

namespace cairn {

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

TDateParts TextToDate(std::string_view text);
TTimeParts TextToTime(std::string_view text);
TDateTime TextToDateTime(std::string_view text);
bool TextToBoolean(std::string_view text);
double TextToFloat(std::string_view text);
// A number rounded (half away from zero) to four decimal places, as an
// integer count of ten-thousandths.
std::int64_t TextToCurrency(std::string_view text);
// A decimal integer with an optional sign; blanks around it are allowed.
std::int64_t TextToInteger(std::string_view text);

std::string DateToText(const TDateParts& date);
std::string TimeToText(const TTimeParts& time, bool militaryTime);
std::string DateTimeToText(TDateTime value, bool militaryTime);
std::string BooleanToText(bool value);
std::string FloatToText(double value);
std::string CurrencyToText(std::int64_t tenThousandths);

// Quotes text as an SQL string literal: single quotes doubled, control
// characters written as '+#code+' character constants.
std::string QuotedSQLText(std::string_view text);

}  // namespace cairn
