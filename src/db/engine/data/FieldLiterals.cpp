#include "db/engine/data/FieldLiterals.h"

#include <cmath>
#include <limits>

#include "db/engine/data/DataHeader.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/LiteralText.h"
#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;

namespace {

bool IsKeyword(std::string_view text, std::string_view keyword)
{
    return SameTextNoCase(text, keyword);
}

bool IntegerInRange(std::string_view text, std::int64_t low, std::int64_t high)
{
    // Text that is not an integer throws here instead of giving false, so this relies on the catch
    // in IsValidLiteralForType.
    const std::int64_t value = TextToInteger(text);
    return value >= low && value <= high;
}

bool IsValidLiteral(std::uint8_t dataType, std::string_view text)
{
    switch (dataType) {
    case TypeChar:
    case TypeBytes:
    case TypeVarBytes:
        return true;
    case TypeBlob:
        return false;
    case TypeDate:
        if (!IsKeyword(text, "CURRENT_DATE")) TextToDate(text);
        return true;
    case TypeTime:
        if (!IsKeyword(text, "CURRENT_TIME")) TextToTime(text);
        return true;
    case TypeTimestamp:
        if (!IsKeyword(text, "CURRENT_TIMESTAMP") && !IsKeyword(text, "CURRENT_DATE") &&
            !IsKeyword(text, "CURRENT_TIME"))
            TextToDateTime(text);
        return true;
    case TypeBoolean:
        TextToBoolean(text);
        return true;
    case TypeSmallInt:
        return IntegerInRange(text, -32768, 32767);
    case TypeWord:
        return IntegerInRange(text, 0, 65535);
    case TypeInteger:
        return IntegerInRange(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case TypeLargeInt:
        TextToInteger(text);
        return true;
    case TypeFloat:
        TextToFloat(text);
        return true;
    case TypeDecimal:
        TextToCurrency(text);
        return true;
    default:
        return true;
    }
}

}  // namespace

bool IsValidLiteralForType(std::uint8_t dataType, std::string_view text)
{
    // Tested before the type is looked at, so an empty text passes for every type, BLOB types
    // included.
    if (text.empty()) return true;
    try {
        return IsValidLiteral(dataType, text);
    } catch (const EConvertError&) {
        return false;
    }
}

std::int32_t DayNumberFromText(std::string_view text, TDateTime now)
{
    if (IsKeyword(text, "CURRENT_DATE")) return StoredFromDateTime(now).DayNumber;
    return DayNumberFromDate(TextToDate(text));
}

std::int32_t MsFromText(std::string_view text, TDateTime now)
{
    if (IsKeyword(text, "CURRENT_TIME")) return StoredFromDateTime(now).Ms;
    return MsFromTime(TextToTime(text));
}

double TimeStampFromText(std::string_view text, TDateTime now)
{
    const TStoredDateTime current = StoredFromDateTime(now);
    if (IsKeyword(text, "CURRENT_TIMESTAMP")) return TimeStampFromStored(current);
    if (IsKeyword(text, "CURRENT_DATE")) return TimeStampFromStored({current.DayNumber, 0});
    // Only the time of now is kept and put on the fixed day DateDelta, the mirror of CURRENT_DATE,
    // which keeps the day and takes 0 ms.
    if (IsKeyword(text, "CURRENT_TIME")) return TimeStampFromStored({DateDelta, current.Ms});
    return TimeStampFromDateTime(TextToDateTime(text));
}

}  // namespace cairn
