#include "StatementStream.h"

#include "db/sql/ScriptSplitter.h"
#include "db/sql/ScriptText.h"
#include "platform/Latin1Text.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace cairnsql {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The byte count of the UTF-8 text whose ISO-8859-1 form is Latin1's first
// Length characters. The last of them is a character below 128 unless they
// are the whole text; such a character has the same single byte in both.
std::size_t Utf8Length(std::string_view Utf8, std::string_view Latin1, std::size_t Length)
{
    if (Length >= Latin1.size()) return Utf8.size();
    const char last = Latin1[Length - 1];
    auto count = std::count(Latin1.begin(), Latin1.begin() + static_cast<std::ptrdiff_t>(Length), last);
    std::size_t at = 0;
    for (; at < Utf8.size() && count > 0; ++at)
        if (Utf8[at] == last) --count;
    return at;
}

// The place of the first character of Text that is no blank and in no
// comment, Text starting at Line, Column.
std::pair<std::uint32_t, std::uint32_t> FirstPlace(const std::string& Text, std::uint32_t Line, std::uint32_t Column)
{
    const std::vector<cairn::TTextRange> comments = cairn::CommentRanges(Text);
    auto comment = comments.begin();
    std::size_t at = 0;
    while (at < Text.size()) {
        while (comment != comments.end() && comment->End <= at) ++comment;
        if (comment != comments.end() && comment->Begin == at)
            at = comment->End;
        else if (static_cast<unsigned char>(Text[at]) <= 32 && Text[at] != 0)
            ++at;
        else
            break;
    }
    // Text[at] is no line break, so a CR at at - 1 ends a line of its own either way.
    cairn::AdvancePlace(Text, at, Line, Column);
    return {Line, Column};
}

}  // namespace

void TStatementStream::Append(std::string_view Utf8)
{
    if (!FStarted && !Utf8.empty()) {
        FStarted = true;
        if (Utf8.substr(0, ByteOrderMark.size()) == ByteOrderMark) Utf8.remove_prefix(ByteOrderMark.size());
    }
    if (Utf8.find(';') != std::string_view::npos) FWithoutEnd = false;
    FPending.erase(0, FUsed);
    FUsed = 0;
    FPending.append(Utf8);
    FLatin1.reset();
}

std::optional<TStatement> TStatementStream::Next(bool AtEnd)
{
    std::vector<std::string> parameters;
    while (FUsed < FPending.size() && (AtEnd || !FWithoutEnd)) {
        // Converted once for all the statements it holds: FPending and
        // FLatin1 are used up to FUsed and FLatin1Used, which match.
        if (!FLatin1) {
            FLatin1 = harrowmark::platform::Utf8ToLatin1(std::string_view(FPending).substr(FUsed));
            FLatin1Used = 0;
        }
        cairn::TSQLScanState scan;
        scan.Offset = FLatin1Used;
        const std::string text = cairn::ExtractNextStatement(*FLatin1, scan, false, parameters);
        // The splitter keeps every byte but the ';' that ends a statement.
        const std::size_t taken = scan.Offset - FLatin1Used;
        if (taken != text.size() + 1 && !AtEnd) {
            FWithoutEnd = true;
            return std::nullopt;
        }
        const std::string_view latin1 = std::string_view(*FLatin1).substr(FLatin1Used);
        // Cut right after the ';': the blanks and comments after it may not
        // all have come (a comment cut off would end early), so they go with
        // the next statement.
        std::size_t cut = taken;
        if (taken == text.size() + 1) {
            const std::vector<cairn::TTextRange> comments = cairn::CommentRanges(latin1.substr(0, taken));
            const auto inComment = [&](std::size_t At) {
                return std::any_of(comments.begin(), comments.end(),
                                   [&](const cairn::TTextRange& Range) { return At >= Range.Begin && At < Range.End; });
            };
            while (cut > 0 && (latin1[cut - 1] != ';' || inComment(cut - 1))) --cut;
        }
        const std::string_view rest = std::string_view(FPending).substr(FUsed);
        const std::size_t length = Utf8Length(rest, latin1, cut);
        const cairn::TScriptText converted = cairn::ScriptTextFromUtf8(rest.substr(0, length));
        FUsed += length;
        FLatin1Used += cut;
        cairn::TSQLScanState place;
        place.Line = FLine;
        place.Column = FColumn;
        TStatement statement;
        statement.Text = cairn::ExtractNextStatement(converted.Latin1, place, false, parameters);
        statement.TextLine = place.LastLine;
        statement.TextColumn = place.LastColumn;
        FLine = place.Line;
        FColumn = place.Column;
        if (cairn::IsEmptyStatement(statement.Text)) continue;
        std::tie(statement.Line, statement.Column) = FirstPlace(statement.Text, place.LastLine, place.LastColumn);
        statement.Number = ++FCount;
        if (converted.Fault) {
            // Its place counted from the statement's start, which lies at Line, Column.
            statement.Fault = converted.Fault;
            if (statement.Fault->Line == 1) statement.Fault->Column += statement.TextColumn - 1;
            statement.Fault->Line += statement.TextLine - 1;
        }
        return statement;
    }
    return std::nullopt;
}

bool TStatementStream::Open() const
{
    return !cairn::IsEmptyStatement(harrowmark::platform::Utf8ToLatin1(std::string_view(FPending).substr(FUsed)));
}

void TStatementStream::Discard()
{
    // The dropped text still took its lines: later places stay where the user sees them.
    cairn::TSQLScanState place;
    place.Line = FLine;
    place.Column = FColumn;
    std::vector<std::string> parameters;
    const std::string latin1 = harrowmark::platform::Utf8ToLatin1(std::string_view(FPending).substr(FUsed));
    while (place.Offset < latin1.size()) cairn::ExtractNextStatement(latin1, place, false, parameters);
    FLine = place.Line;
    FColumn = place.Column;
    FPending.clear();
    FUsed = 0;
    FLatin1.reset();
}

std::size_t CompleteUtf8Length(std::string_view Utf8)
{
    // A sequence is at most 4 bytes: look back over at most 3 continuation bytes to its lead.
    std::size_t at = Utf8.size();
    for (std::size_t back = 0; back < 4 && at > 0; ++back) {
        const auto c = static_cast<unsigned char>(Utf8[--at]);
        if ((c & 0xC0) == 0x80) continue;
        const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3
                                             : c >= 0xC0   ? 2
                                                           : 1;
        return at + need > Utf8.size() ? at : Utf8.size();
    }
    return Utf8.size();
}

}  // namespace cairnsql
