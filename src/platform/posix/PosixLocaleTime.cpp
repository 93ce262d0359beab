#include "platform/Latin1Text.h"
#include "platform/LocaleTime.h"

#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <strings.h>
#include <type_traits>

namespace harrowmark::platform {

TLocaleTimeTexts UserLocaleTimeTexts()
{
    // A locale of our own: the process's global locale stays "C" so that
    // numbers are read the same everywhere.
    const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&::freelocale)> owned(
        ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr)), &::freelocale);
    if (!owned)
        return {};
    locale_t locale = owned.get();
    const bool utf8 = ::strcasecmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    const auto text = [&](nl_item item) -> std::string {
        const std::string value = ::nl_langinfo_l(item, locale);
        return utf8 ? Utf8ToLatin1(value) : value;
    };
    return TimeTextsFrom(text(T_FMT), text(AM_STR), text(PM_STR));
}

}  // namespace harrowmark::platform
