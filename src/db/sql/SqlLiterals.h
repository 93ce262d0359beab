#pragma once
// The literal text conversions the SQL layer offers its callers: date, time,
// date-time, Boolean and number texts in their fixed, locale-independent
// forms (see db/engine/data/LiteralText.h), on the callers' date-time values
// (days since 1899-12-30 with a fraction), and quoting text as an SQL string.
//
// Reading failures raise EConvertError ("'<text>' is not a valid time" and
// so on), which carries no engine error code.

#include "db/engine/cairneng.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cairn {

TDateTime AnsiStrToDate(std::string_view Text);
TDateTime AnsiStrToTime(std::string_view Text);
TDateTime AnsiStrToDateTime(std::string_view Text);
bool AnsiStrToBoolean(std::string_view Text);
double AnsiStrToFloat(std::string_view Text);
// Currency in ten-thousandths.
std::int64_t AnsiStrToCurr(std::string_view Text);

std::string DateToAnsiStr(TDateTime Value);
std::string TimeToAnsiStr(TDateTime Value, bool MilitaryTime);
std::string DateTimeToAnsiStr(TDateTime Value, bool MilitaryTime);
std::string BooleanToAnsiStr(bool Value);
std::string FloatToAnsiStr(double Value);
std::string CurrToAnsiStr(std::int64_t TenThousandths);

// 'text' with quotes doubled and control characters as '+#code+'.
std::string QuotedSQLStr(std::string_view Text);

}  // namespace cairn
