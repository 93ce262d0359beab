#include "platform/LocaleTime.h"

#include <cctype>

namespace harrowmark::platform {
namespace {

// Flags and modifiers that may stand between '%' and the conversion letter.
bool IsConversionModifier(char c)
{
    return c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0' || c == '^' || c == '#';
}

char SeparatorOf(std::string_view format)
{
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        while (i < format.size() && IsConversionModifier(format[i]))
            ++i;
        // The character after the conversion letter is the candidate: "%-H.%M" gives '.'. A space,
        // another '%' or the end moves the search on, and ':' is the fallback.
        const std::size_t next = i + 1;
        if (next < format.size() && format[next] != '%' && !std::isspace(static_cast<unsigned char>(format[next])))
            return format[next];
    }
    return ':';
}

}  // namespace

TLocaleTimeTexts TimeTextsFrom(std::string_view TimeFormat, std::string_view Am, std::string_view Pm)
{
    TLocaleTimeTexts texts;
    texts.TimeSeparator = SeparatorOf(TimeFormat);
    if (!Am.empty() && !Pm.empty()) {
        texts.AmDesignator = Am;
        texts.PmDesignator = Pm;
    }
    return texts;
}

}  // namespace harrowmark::platform
