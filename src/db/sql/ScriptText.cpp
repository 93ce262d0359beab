/*
 * Converts a script to ISO-8859-1 and decides which replaced characters matter. The conversion
 * raises nothing for them: it records the first one outside a comment as the Fault, and
 * CheckScriptText turns that into an engine error. Latin1 is filled even when there is a Fault, so
 * the check has to come before the text is run.
 */
#include "db/sql/ScriptText.h"

#include "db/sql/ScriptSplitter.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace cairn {

using harrowmark::platform::Utf8ToLatin1;
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string FaultMessage(const harrowmark::platform::TReplacedCharacter& Character)
{
    char text[96];
    if (Character.Malformed)
        std::snprintf(text, sizeof text, "Malformed UTF-8 text found in SQL script");
    else
        std::snprintf(text, sizeof text, "Character U+%04X has no ISO-8859-1 form in SQL script",
                      static_cast<unsigned>(Character.CodePoint));
    return text;
}

// Line and column of byte At of Text, both from 1.
std::pair<std::uint32_t, std::uint32_t> PlaceOf(std::string_view Text, std::size_t At)
{
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    AdvancePlace(Text, At, line, column);
    return {line, column};
}

}  // namespace

TScriptText ScriptTextFromUtf8(std::string_view Utf8)
{
    if (Utf8.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        Utf8.remove_prefix(ByteOrderMark.size());
    std::vector<harrowmark::platform::TReplacedCharacter> replaced;
    TScriptText result;
    result.Latin1 = Utf8ToLatin1(Utf8, '?', [&](const auto& Character) { replaced.push_back(Character); });
    if (replaced.empty())
        return result;
    // Searched in the converted text, because the At of a replaced character is an offset into
    // that text. The scan is needed only when something was replaced.
    const std::vector<TTextRange> comments = CommentRanges(result.Latin1);
    for (const auto& character : replaced) {
        const bool inComment = std::any_of(comments.begin(), comments.end(), [&](const TTextRange& Range) {
            return character.At >= Range.Begin && character.At < Range.End;
        });
        if (inComment)
            continue;
        const auto [line, column] = PlaceOf(result.Latin1, character.At);
        result.Fault = TScriptFault{FaultMessage(character), line, column};
        break;
    }
    return result;
}

void CheckScriptText(TDataEngine& Engine, const TScriptText& Text, const std::string& DatabaseName)
{
    if (!Text.Fault)
        return;
    TErrorNames names;
    names.DatabaseName = DatabaseName;
    names.Message = Text.Fault->Message;
    names.Line = Text.Fault->Line;
    names.Column = Text.Fault->Column;
    Engine.RaiseError(CAIRN_SQLPARSE, names);
}

}  // namespace cairn
