#include "StatementStream.h"

#include "db/sql/ScriptSplitter.h"
#include "db/sql/ScriptText.h"
#include "platform/Latin1Text.h"

#include <algorithm>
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

}  // namespace

void TStatementStream::Append(std::string_view Utf8)
{
    if (!FStarted && !Utf8.empty()) {
        FStarted = true;
        if (Utf8.substr(0, ByteOrderMark.size()) == ByteOrderMark) Utf8.remove_prefix(ByteOrderMark.size());
    }
    if (Utf8.find(';') != std::string_view::npos) FWithoutEnd = false;
    FPending.append(Utf8);
}

std::optional<TStatement> TStatementStream::Next(bool AtEnd)
{
    std::vector<std::string> parameters;
    while (!FPending.empty() && (AtEnd || !FWithoutEnd)) {
        const std::string latin1 = harrowmark::platform::Utf8ToLatin1(FPending);
        cairn::TSQLScanState scan;
        const std::string text = cairn::ExtractNextStatement(latin1, scan, false, parameters);
        // The splitter keeps every byte but the ';' that ends a statement.
        const bool ended = scan.Offset == text.size() + 1;
        if (!ended && !AtEnd) {
            FWithoutEnd = true;
            return std::nullopt;
        }
        const std::size_t length = Utf8Length(FPending, latin1, scan.Offset);
        const cairn::TScriptText converted = cairn::ScriptTextFromUtf8(std::string_view(FPending).substr(0, length));
        FPending.erase(0, length);
        cairn::TSQLScanState place;
        place.Line = FLine;
        place.Column = FColumn;
        TStatement statement;
        statement.Text = cairn::ExtractNextStatement(converted.Latin1, place, false, parameters);
        statement.Line = place.LastLine;
        statement.Column = place.LastColumn;
        FLine = place.Line;
        FColumn = place.Column;
        if (cairn::IsEmptyStatement(statement.Text)) continue;
        statement.Number = ++FCount;
        if (converted.Fault) {
            // Its place counted from the statement's start, which lies at Line, Column.
            statement.Fault = converted.Fault;
            if (statement.Fault->Line == 1) statement.Fault->Column += statement.Column - 1;
            statement.Fault->Line += statement.Line - 1;
        }
        return statement;
    }
    return std::nullopt;
}

bool TStatementStream::Open() const
{
    return !cairn::IsEmptyStatement(harrowmark::platform::Utf8ToLatin1(FPending));
}

void TStatementStream::Discard()
{
    // The dropped text still took its lines: later places stay where the user sees them.
    cairn::TSQLScanState place;
    place.Line = FLine;
    place.Column = FColumn;
    std::vector<std::string> parameters;
    const std::string latin1 = harrowmark::platform::Utf8ToLatin1(FPending);
    while (place.Offset < latin1.size()) cairn::ExtractNextStatement(latin1, place, false, parameters);
    FLine = place.Line;
    FColumn = place.Column;
    FPending.clear();
}

}  // namespace cairnsql
