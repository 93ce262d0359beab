#pragma once
// Default, minimum and maximum texts of field definitions, read for the
// field's data type. Besides the literal forms of LiteralText.h, date and
// time types accept the keywords CURRENT_DATE, CURRENT_TIME and
// CURRENT_TIMESTAMP (any letter case), evaluated against "now".

#include <cstdint>
#include <string_view>

#include "db/engine/data/DateTimeCodec.h"

namespace cairn {

// Whether text is acceptable as a default, minimum or maximum of the type:
// any text for character and byte types, none for BLOB types.
bool IsValidLiteralForType(std::uint8_t dataType, std::string_view text);

// Values of date and time texts (keywords resolved with now); the literal
// forms throw EConvertError when malformed.
std::int32_t DayNumberFromText(std::string_view text, TDateTime now);
std::int32_t MsFromText(std::string_view text, TDateTime now);
double TimeStampFromText(std::string_view text, TDateTime now);

}  // namespace cairn
