/*
 * Trims the text, parses it with from_chars and reports a failure as an empty optional, which
 * ReadNumberBoxText turns into the caller's minimum.
 */
#include "app/core/NumberBoxText.h"

#include <charconv>

namespace harrowmark::app {

namespace {

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

std::string_view Trimmed(std::string_view Text)
{
    while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
    return Text;
}

}  // namespace

std::optional<std::int32_t> ParseNumberBoxText(std::string_view Text)
{
    Text = Trimmed(Text);
    if (Text.empty()) return 0;
    // A leading '+' is a whole number too; from_chars only takes '-'.
    if (Text.front() == '+' && Text.size() > 1 && Text[1] != '-') Text.remove_prefix(1);
    std::int32_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // from_chars stops without an error at the first character it cannot use, so "12ms" gives 12
    // with End before the text's end and is refused here; 2147483648 is refused through Error.
    if (Error != std::errc{} || End != Text.data() + Text.size()) return std::nullopt;
    return Value;
}

std::int32_t ReadNumberBoxText(std::string_view Text, std::int32_t Minimum)
{
    return ParseNumberBoxText(Text).value_or(Minimum);
}

}  // namespace harrowmark::app
