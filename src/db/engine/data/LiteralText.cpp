#include "db/engine/data/LiteralText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/Platform.h"

namespace cairn {

using harrowmark::platform::SameTextNoCase;
using harrowmark::platform::TrimBlanks;
using harrowmark::platform::UpperText;

// Wide enough to hold a value just beyond the 64-bit range, so TextToCurrency can multiply first
// and test for overflow afterwards.
__extension__ typedef __int128 TInt128;
__extension__ typedef unsigned __int128 TUInt128;

namespace {

// Being noreturn, it lets callers dereference their optional right after the check.
[[noreturn]] void Fail(std::string_view text, const char* what)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

// Drops one leading '+'; false when another sign follows it ("+-5", "++5").
bool StripPlus(std::string_view& text)
{
    if (text.empty() || text.front() != '+') return true;
    // std::from_chars does not accept a leading '+', so it has to go before the number is parsed.
    text.remove_prefix(1);
    return text.empty() || (text.front() != '+' && text.front() != '-');
}

std::optional<std::int64_t> ParseInteger(std::string_view text)
{
    text = TrimBlanks(text);
    if (!StripPlus(text) || text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" would pass as 12 without the
    // test of end. A number beyond 64 bits is reported through ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> ParseSmall(std::string_view text)
{
    const auto value = ParseInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<TTimeParts> ParseTime(std::string_view original)
{
    std::string text = UpperText(original);
    enum { Clock24,
           BeforeNoon,
           AfterNoon } clock = Clock24;
    if (const auto am = text.find("AM"); am != std::string::npos) {
        text.erase(am, 2);
        clock = BeforeNoon;
    } else if (const auto pm = text.find("PM"); pm != std::string::npos) {
        text.erase(pm, 2);
        clock = AfterNoon;
    }
    std::string_view rest = TrimBlanks(text);
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto hour = ParseSmall(rest.substr(0, colon));
    rest = rest.substr(colon + 1);
    std::optional<int> minute, second = 0, ms = 0;
    if (const auto colon2 = rest.find(':'); colon2 == std::string_view::npos) {
        minute = ParseSmall(rest);
    } else {
        minute = ParseSmall(rest.substr(0, colon2));
        const std::string_view seconds = rest.substr(colon2 + 1);
        if (const auto dot = seconds.find('.'); dot == std::string_view::npos) {
            second = ParseSmall(seconds);
        } else {
            second = ParseSmall(seconds.substr(0, dot));
            ms = ParseSmall(seconds.substr(dot + 1));
        }
    }
    if (!hour || !minute || !second || !ms) return std::nullopt;
    TTimeParts time{*hour, *minute, *second, *ms};
    if (clock == BeforeNoon && time.Hour == 12) time.Hour = 0;
    if (clock == AfterNoon && time.Hour != 12) time.Hour += 12;
    if (!IsValidTime(time)) return std::nullopt;
    return time;
}

std::optional<TDateParts> ParseDate(std::string_view text)
{
    // The first '-' always ends the year, so a text beginning with '-' has an empty year part and
    // is refused.
    const auto dash1 = text.find('-');
    if (dash1 == std::string_view::npos) return std::nullopt;
    const auto dash2 = text.find('-', dash1 + 1);
    if (dash2 == std::string_view::npos) return std::nullopt;
    const auto year = ParseSmall(text.substr(0, dash1));
    const auto month = ParseSmall(text.substr(dash1 + 1, dash2 - dash1 - 1));
    const auto day = ParseSmall(text.substr(dash2 + 1));
    if (!year || !month || !day) return std::nullopt;
    const TDateParts date{*year, *month, *day};
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

// Validates a decimal number ('.' point, optional exponent) and returns it
// without blanks and without a leading '+'.
std::optional<std::string_view> NumberBody(std::string_view text)
{
    text = TrimBlanks(text);
    if (!StripPlus(text) || text.empty()) return std::nullopt;
    // The value is parsed only to prove the syntax and is then dropped; callers get the text, so
    // that TextToCurrency can work on the digits as written.
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan"; refusing them here guarantees that callers see only
    // digits, a sign, a point and an exponent.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return text;
}

std::string TwoDigits(int value)
{
    // Meant for values from 0 to 99; higher digits are dropped.
    return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

TDateParts TextToDate(std::string_view text)
{
    const auto date = ParseDate(text);
    if (!date) Fail(text, "date");
    return *date;
}

TTimeParts TextToTime(std::string_view text)
{
    const auto time = ParseTime(text);
    if (!time) Fail(text, "time");
    return *time;
}

TDateTime TextToDateTime(std::string_view text)
{
    std::optional<TDateParts> date = TDateParts{1899, 12, 30};
    std::optional<TTimeParts> time = TTimeParts{};
    // Splitting at the first blank keeps a later one with the time: "2024-5-7 3:15 PM" gives
    // "2024-5-7" and "3:15 PM".
    if (const auto blank = text.find(' '); blank != std::string_view::npos) {
        date = ParseDate(text.substr(0, blank));
        time = ParseTime(text.substr(blank + 1));
    } else if (text.find(':') != std::string_view::npos) {
        time = ParseTime(text);
    } else {
        date = ParseDate(text);
    }
    if (!date || !time) Fail(text, "date and time");
    return DateTimeFromStored({DayNumberFromDate(*date), MsFromTime(*time)});
}

bool TextToBoolean(std::string_view text)
{
    // Blanks are not trimmed here, so " TRUE" is refused.
    if (SameTextNoCase(text, "TRUE")) return true;
    if (SameTextNoCase(text, "FALSE")) return false;
    Fail(text, "boolean");
}

double TextToFloat(std::string_view text)
{
    const auto body = NumberBody(text);
    if (!body) Fail(text, "floating point value");
    double value = 0;
    // NumberBody has already parsed these same characters, so the result needs no second check.
    std::from_chars(body->data(), body->data() + body->size(), value);
    return value;
}

std::int64_t TextToCurrency(std::string_view text)
{
    const auto body = NumberBody(text);
    if (!body) Fail(text, "number");
    // Exact decimal arithmetic: collect the digits and move the point by the
    // exponent, so 1.00005 rounds up as written rather than as its binary image.
    std::string_view s = *body;
    // A leading '+' is already gone, so '-' is the only sign left to handle. The digits are
    // converted as a magnitude and the sign is put back at the end.
    const bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    std::string digits;
    int pointPos = -1;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        // Records how many digits precede the point: "12.5" gives the digits 125 and position 2.
        if (s[i] == '.') pointPos = static_cast<int>(digits.size());
        else digits.push_back(s[i]);
    }
    long long exponent = 0;
    if (i < s.size()) {
        const auto e = ParseInteger(s.substr(i + 1));
        // This bound also limits how many zeros the loop below can append. It refuses 1e200
        // although that is a finite double.
        if (!e || *e > 100 || *e < -100) Fail(text, "number");
        exponent = *e;
    }
    // Without a point, all digits count as whole ones. For "12.5e1" this is 2 + 1 = 3, so 7 digits
    // are kept and 125 is padded to 1250000, which stands for 125.0000.
    const long long intDigits = (pointPos < 0 ? static_cast<long long>(digits.size()) : pointPos) + exponent;
    // Value = 0.digits * 10^intDigits; keep digits up to four decimals.
    const long long keep = intDigits + 4;
    TInt128 scaled = 0;
    // Positions past the last digit count as 0. A negative keep skips the loop and leaves 0, since
    // the number is then too small to round up.
    for (long long k = 0; k < keep; ++k) {
        const int digit = k < static_cast<long long>(digits.size()) && k >= 0 ? digits[static_cast<std::size_t>(k)] - '0' : 0;
        scaled = scaled * 10 + digit;
        // Tested at every digit, so the 128-bit value itself can never overflow.
        if (scaled > static_cast<TInt128>(std::numeric_limits<std::int64_t>::max())) Fail(text, "number");
    }
    // The first dropped digit decides the rounding: 1.00005 keeps 10000, sees a 5 and becomes
    // 10001. Working on the magnitude makes halves round away from zero for negative numbers too.
    if (keep >= 0 && keep < static_cast<long long>(digits.size()) && digits[static_cast<std::size_t>(keep)] >= '5')
        scaled += 1;
    // Rounding up may have pushed the value one past the limit, so it is tested again. The limit
    // applies to the magnitude, so the lowest 64-bit integer is refused.
    if (scaled > static_cast<TInt128>(std::numeric_limits<std::int64_t>::max())) Fail(text, "number");
    return static_cast<std::int64_t>(negative ? -scaled : scaled);
}

std::int64_t TextToInteger(std::string_view text)
{
    const auto value = ParseInteger(text);
    if (!value) Fail(text, "integer value");
    return *value;
}

std::string DateToText(const TDateParts& date)
{
    std::string year = std::to_string(date.Year);
    // Pads short years, so 987 is written as 0987.
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    return year + "-" + TwoDigits(date.Month) + "-" + TwoDigits(date.Day);
}

std::string TimeToText(const TTimeParts& time, bool militaryTime)
{
    int hour = time.Hour;
    // Hours 0 and 12 both show as 12, and 15 shows as 3; the suffix below is chosen from the
    // original hour.
    if (!militaryTime) hour = hour % 12 == 0 ? 12 : hour % 12;
    std::string text = TwoDigits(hour);
    text.append(1, ':').append(TwoDigits(time.Minute));
    if (time.Second != 0) {
        text.append(1, ':').append(TwoDigits(time.Second));
        // No zeros are added in front, because ParseTime reads this part as a whole number: 50 ms
        // is written .50 and read back as 50.
        if (time.Millisecond != 0) text.append(1, '.').append(std::to_string(time.Millisecond));
    }
    if (!militaryTime) text += time.Hour >= 12 ? " PM" : " AM";
    return text;
}

std::string DateTimeToText(TDateTime value, bool militaryTime)
{
    const TStoredDateTime stored = StoredFromDateTime(value);
    // Both conversions return optionals; a value with no valid date or time raises an error here
    // instead of giving a made-up text.
    const auto date = DateFromDayNumber(stored.DayNumber);
    const auto time = TimeFromMs(stored.Ms);
    if (!date || !time) throw EConvertError("Invalid date and time value");
    return DateToText(*date) + " " + TimeToText(*time, militaryTime);
}

std::string BooleanToText(bool value)
{
    return value ? "True" : "False";
}

std::string FloatToText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

std::string CurrencyToText(std::int64_t tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // Negated as an unsigned number, because the lowest 64-bit integer has no positive counterpart
    // in the signed type.
    const auto magnitude = negative ? -static_cast<unsigned long long>(tenThousandths)
                                    : static_cast<unsigned long long>(tenThousandths);
    std::string text = std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(magnitude % 10000);
    // Restores the zeros lost in the conversion: 10050 splits into 1 and 50, the fraction becomes
    // 0050, and trimming the end gives 1.005.
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return negative ? "-" + text : text;
}

std::string QuotedSQLText(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        // A control character closes the literal, is joined on as a constant and opens the literal
        // again, so A, tab, B becomes 'A'+#9+'B'.
        const auto code = static_cast<unsigned char>(c);
        if (c == '\'') quoted += "''";
        else if (code < 32) quoted += "'+#" + std::to_string(code) + "+'";
        else quoted += c;
    }
    return quoted + "'";
}

}  // namespace cairn
