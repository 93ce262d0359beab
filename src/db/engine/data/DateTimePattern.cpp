/*
 * Compiles a date and time pattern into a list of elements and writes values from that list. The
 * constructor walks the pattern once, left to right, and adds an upper bound for the width of each
 * element to FMaxLength. Format then only walks the elements, so it never looks at the pattern
 * text again. The string overload sizes its buffer from FMaxLength, so a new kind of element must
 * add its widest output there.
 */
#include "db/engine/data/DateTimePattern.h"

#include <algorithm>

namespace cairn {
namespace {

// Folds ASCII letters only, so the result does not depend on the process locale.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Pos must lie inside the pattern; the result is at least 1. Letter case may vary within a run, so
// "Mm" counts as 2.
std::size_t RunLength(std::string_view Pattern, std::size_t Pos)
{
    std::size_t end = Pos + 1;
    while (end < Pattern.size() && Lower(Pattern[end]) == Lower(Pattern[Pos]))
        ++end;
    return end - Pos;
}

// Only Text is folded, so Prefix must be given in lower case.
bool StartsWithNoCase(std::string_view Text, std::string_view Prefix)
{
    if (Text.size() < Prefix.size())
        return false;
    for (std::size_t i = 0; i < Prefix.size(); ++i)
        if (Lower(Text[i]) != Prefix[i])
            return false;
    return true;
}

// Years run to 9999, so no number is longer than four digits.
inline constexpr std::size_t MaxNumberLength = 4;

char* PutNumber(char* Out, int Value, int MinDigits)
{
    // Most parts are below 100: written without the general loop.
    if (Value >= 0 && Value < 100 && MinDigits <= 2) {
        if (Value >= 10 || MinDigits == 2)
            *Out++ = static_cast<char>('0' + Value / 10);
        *Out++ = static_cast<char>('0' + Value % 10);
        return Out;
    }
    // Digits are collected last one first, padded, then copied out in reverse: 7 with three digits
    // is gathered as 7, 0, 0 and written as 007.
    char digits[12];
    int count = 0;
    unsigned magnitude = static_cast<unsigned>(Value < 0 ? -Value : Value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count < MinDigits)
        digits[count++] = '0';
    while (count > 0)
        *Out++ = digits[--count];
    return Out;
}

char* PutText(char* Out, const std::string& Text)
{
    return std::copy(Text.begin(), Text.end(), Out);
}

}  // namespace

TDateTimePattern::TDateTimePattern(std::string_view Pattern, const TTimeTexts& Texts) : FTexts(Texts)
{
    // Tells whether the latest specifier was an hour, which makes a following m mean minutes.
    // Literals leave it alone, so "hh:mm" works across the separator.
    bool afterHour = false;
    std::size_t pos = 0;
    while (pos < Pattern.size()) {
        const char c = Pattern[pos];
        if (c == '"' || c == '\'') {
            const std::size_t close = Pattern.find(c, pos + 1);
            // A quote that is never closed takes the rest of the pattern as literal text; pos then
            // ends beyond the size and the loop stops.
            const std::size_t end = close == std::string_view::npos ? Pattern.size() : close;
            AddLiteral(Pattern.substr(pos + 1, end - pos - 1));
            pos = end + 1;
        } else if (c == ':') {
            AddLiteral(std::string_view(&FTexts.TimeSeparator, 1));
            ++pos;
        } else {
            pos = AddSpecifier(Pattern, pos, afterHour);
        }
    }
}

void TDateTimePattern::AddLiteral(std::string_view Text)
{
    FMaxLength += Text.size();
    // Neighbouring literals are joined, so a run of plain characters costs one element.
    if (!FElements.empty() && FElements.back().Kind == TKind::Literal)
        FElements.back().Text.append(Text);
    else
        FElements.push_back({TKind::Literal, false, std::string(Text)});
}

// Reads the specifier (or plain character) at Pos; returns the position after it.
std::size_t TDateTimePattern::AddSpecifier(std::string_view Pattern, std::size_t Pos, bool& AfterHour)
{
    // Tested before the single letters, since otherwise the a would become a literal and the m
    // after it a month or minute.
    if (StartsWithNoCase(Pattern.substr(Pos), "ampm")) {
        FElements.push_back({TKind::AmPm, false, {}});
        FMaxLength += std::max(FTexts.AmDesignator.size(), FTexts.PmDesignator.size());
        // Format reads this flag when it writes, so it also affects hours that stand before the
        // designator in the pattern.
        FTwelveHour = true;
        return Pos + 4;
    }
    const std::size_t run = RunLength(Pattern, Pos);
    const bool two = run >= 2;
    TKind kind;
    switch (Lower(Pattern[Pos])) {
    // The whole run is consumed whatever its length: yyy acts as yyyy, a single y as yy, and ddd
    // as dd.
    case 'y': kind = run >= 3 ? TKind::Year4 : TKind::Year2; break;
    case 'm': kind = AfterHour ? TKind::Minute : TKind::Month; break;
    case 'n': kind = TKind::Minute; break;
    case 'd': kind = TKind::Day; break;
    case 'h': kind = TKind::Hour; break;
    case 's': kind = TKind::Second; break;
    case 'z': kind = run >= 3 ? TKind::Milli3 : TKind::Milli1; break;
    default:
        AddLiteral(Pattern.substr(Pos, 1));
        return Pos + 1;
    }
    // Any specifier other than an hour clears the flag, so in "hh:mm mm" the first mm is minutes
    // and the second is the month.
    AfterHour = kind == TKind::Hour;
    FElements.push_back({kind, two, {}});
    // Counts four characters even for shorter parts; the total is an upper bound, not the exact
    // length.
    FMaxLength += MaxNumberLength;
    return Pos + run;
}

char* TDateTimePattern::Format(const TDateParts& Date, const TTimeParts& Time, char* Out) const
{
    for (const TElement& element : FElements) {
        const int digits = element.TwoDigits ? 2 : 1;
        switch (element.Kind) {
        case TKind::Literal: Out = PutText(Out, element.Text); break;
        case TKind::Year4: Out = PutNumber(Out, Date.Year, 4); break;
        case TKind::Year2: Out = PutNumber(Out, Date.Year % 100, 2); break;
        case TKind::Month: Out = PutNumber(Out, Date.Month, digits); break;
        case TKind::Day: Out = PutNumber(Out, Date.Day, digits); break;
        case TKind::Hour:
            // On the 12-hour clock 0 and 12 both give 12, and 13 gives 1.
            Out = PutNumber(Out, FTwelveHour ? (Time.Hour % 12 == 0 ? 12 : Time.Hour % 12) : Time.Hour, digits);
            break;
        case TKind::Minute: Out = PutNumber(Out, Time.Minute, digits); break;
        case TKind::Second: Out = PutNumber(Out, Time.Second, digits); break;
        case TKind::Milli3: Out = PutNumber(Out, Time.Millisecond, 3); break;
        case TKind::Milli1: Out = PutNumber(Out, Time.Millisecond, 1); break;
        case TKind::AmPm: Out = PutText(Out, Time.Hour < 12 ? FTexts.AmDesignator : FTexts.PmDesignator); break;
        }
    }
    return Out;
}

void TDateTimePattern::Format(const TDateParts& Date, const TTimeParts& Time, std::string& Out) const
{
    const std::size_t start = Out.size();
    // Appends after the existing text: grow by the upper bound, write in place, then cut back to
    // the end that was reached.
    Out.resize(start + FMaxLength);
    Out.resize(static_cast<std::size_t>(Format(Date, Time, Out.data() + start) - Out.data()));
}

}  // namespace cairn
