/*
 * Walks a script character by character with a TSplitter, which copies into the statement text and
 * moves the caller's TSQLScanState along. Offset, line and column live in that state and not in
 * the splitter, so a later call resumes where the last one stopped. Extract holds the loop: it
 * passes blanks and comments, then lets the next character choose between a quoted run, a
 * parameter, the ending ';' and plain text. CommentRanges drives the same loop, so both agree on
 * what a comment is. AdvancePlace counts lines on its own and has to stay in step with Take.
 */
#include "db/sql/ScriptSplitter.h"

#include "db/sql/TokenKinds.h"

namespace cairn {

namespace {

// One pass over the script that copies characters into the statement while
// keeping the line and column of the next one.
class TSplitter {
public:
    // Comments, when given, receives the byte range of every comment passed.
    TSplitter(std::string_view Script, TSQLScanState& State, std::vector<TTextRange>* Comments = nullptr)
        : FScript(Script), FState(State), FComments(Comments)
    {
    }

    bool AtEnd() const { return FState.Offset >= FScript.size(); }
    char Peek(std::size_t Ahead = 0) const
    {
        // Past the end this gives '\0', so the tests for two-character marks need no bounds check
        // of their own.
        const std::size_t at = FState.Offset + Ahead;
        return at < FScript.size() ? FScript[at] : '\0';
    }

    // Takes one character; a line break (CR LF as one) moves to the next line.
    void Take(std::string* Into)
    {
        // There is no bounds check here: callers make sure first that AtEnd is false.
        const char c = FScript[FState.Offset++];
        if (Into) Into->push_back(c);
        if (c == '\n' || c == '\r') {
            if (c == '\r' && Peek() == '\n') {
                if (Into) Into->push_back('\n');
                ++FState.Offset;
            }
            ++FState.Line;
            FState.Column = 1;
        } else {
            ++FState.Column;
        }
    }

    void CopyBlanksAndComments(std::string& Into)
    {
        while (!AtEnd()) {
            const auto c = static_cast<unsigned char>(Peek());
            const std::size_t start = FState.Offset;
            // A NUL byte is not a blank; it is left to Extract, which copies it as ordinary text.
            if (c <= 32 && c != 0) {
                Take(&Into);
                continue;
            } else if (c == '-' && Peek(1) == '-') {
                while (!AtEnd() && Peek() != '\r' && Peek() != '\n') Take(&Into);
            } else if (c == '/' && Peek(1) == '*') {
                Take(&Into);
                Take(&Into);
                while (!AtEnd() && !(Peek() == '*' && Peek(1) == '/')) Take(&Into);
                if (!AtEnd()) {
                    Take(&Into);
                    Take(&Into);
                }
            } else {
                return;
            }
            if (FComments) FComments->push_back({start, FState.Offset});
        }
    }

    // A run from an opening Open to its Close; a doubled Close inside does not
    // end it when Doubling. Without its end the run goes to the end of the text.
    void CopyRun(char Close, bool Doubling, std::string* Into)
    {
        // The opening character is taken untested, since a quote that opens and closes alike would
        // otherwise end the run at once.
        Take(Into);
        while (!AtEnd()) {
            if (Peek() == Close) {
                Take(Into);
                // In 'it''s' the quote after t is followed by another, which the Take below
                // consumes, and the run goes on; the quote after s ends it.
                if (!(Doubling && Peek() == Close)) return;
            }
            if (!AtEnd()) Take(Into);
        }
    }

    // ':' and the name after it become '?' and blanks of the same layout.
    void ReplaceParameter(std::string& Into, bool Collect, std::vector<std::string>& Parameters)
    {
        const std::size_t start = FState.Offset;
        Take(nullptr);
        std::string name;
        if (Peek() == '"' || Peek() == '[') {
            const char close = Peek() == '"' ? '"' : ']';
            const std::size_t nameStart = FState.Offset;
            CopyRun(close, close == '"', nullptr);
            name = Unquote(FScript.substr(nameStart, FState.Offset - nameStart), close);
        } else {
            while (!AtEnd() && IsIdentifierChar(static_cast<unsigned char>(Peek()))) {
                name.push_back(Peek());
                Take(nullptr);
            }
        }
        Into.push_back('?');
        // ":Id" covers three bytes and becomes '?' and two blanks. Line breaks inside a quoted
        // name are kept.
        for (std::size_t i = start + 1; i < FState.Offset; ++i) {
            const char c = FScript[i];
            Into.push_back(c == '\r' || c == '\n' ? c : ' ');
        }
        if (Collect && !name.empty()) Parameters.push_back(std::move(name));
    }

private:
    static std::string Unquote(std::string_view Quoted, char Close)
    {
        // Relies on the caller passing at least the opening quote or bracket.
        Quoted.remove_prefix(1);
        if (!Quoted.empty() && Quoted.back() == Close) Quoted.remove_suffix(1);
        std::string name;
        for (std::size_t i = 0; i < Quoted.size(); ++i) {
            name.push_back(Quoted[i]);
            if (Close == '"' && Quoted[i] == '"' && i + 1 < Quoted.size() && Quoted[i + 1] == '"') ++i;
        }
        return name;
    }

    std::string_view FScript;
    TSQLScanState& FState;
    std::vector<TTextRange>* FComments;
};

std::string Extract(TSplitter& splitter, TSQLScanState& State, bool CollectParameters,
                    std::vector<std::string>& Parameters)
{
    if (CollectParameters) Parameters.clear();
    // Saved before the leading blanks are copied: the text includes them, so a parser starting
    // from this place counts through them correctly.
    State.LastLine = State.Line;
    State.LastColumn = State.Column;
    std::string text;
    while (!splitter.AtEnd()) {
        splitter.CopyBlanksAndComments(text);
        if (splitter.AtEnd()) break;
        const char c = splitter.Peek();
        if (c == '\'' || c == '"') {
            splitter.CopyRun(c, true, &text);
        } else if (c == '[') {
            splitter.CopyRun(']', false, &text);
        } else if (c == ':') {
            splitter.ReplaceParameter(text, CollectParameters, Parameters);
        } else if (c == ';') {
            // The ';' leaves no blank behind. Only blanks and comments follow it in this text, so
            // no token changes its column.
            splitter.Take(nullptr);
            splitter.CopyBlanksAndComments(text);
            break;
        } else {
            splitter.Take(&text);
        }
    }
    return text;
}

}  // namespace

std::string ExtractNextStatement(std::string_view Script, TSQLScanState& State, bool CollectParameters,
                                 std::vector<std::string>& Parameters)
{
    TSplitter splitter(Script, State);
    return Extract(splitter, State, CollectParameters, Parameters);
}

std::vector<TTextRange> CommentRanges(std::string_view Script)
{
    std::vector<TTextRange> comments;
    TSQLScanState state;
    std::vector<std::string> parameters;
    // One state runs through the whole script, so the ranges are offsets into the script and not
    // into a single statement.
    TSplitter splitter(Script, state, &comments);
    while (!splitter.AtEnd()) Extract(splitter, state, false, parameters);
    return comments;
}

bool IsEmptyStatement(std::string_view Text)
{
    TSQLScanState state;
    TSplitter splitter(Text, state);
    std::string blanks;
    splitter.CopyBlanksAndComments(blanks);
    return splitter.AtEnd();
}

std::vector<TScriptStatement> SplitScript(std::string_view Script)
{
    std::vector<TScriptStatement> statements;
    TSQLScanState state;
    std::vector<std::string> parameters;
    while (state.Offset < Script.size()) {
        std::string text = ExtractNextStatement(Script, state, false, parameters);
        // "A;;B" is cut into "A", "" and "B", and the middle one is dropped here.
        if (!IsEmptyStatement(text)) statements.push_back({std::move(text), state.LastLine, state.LastColumn});
    }
    return statements;
}

void AdvancePlace(std::string_view Script, std::size_t At, std::uint32_t& Line, std::uint32_t& Column)
{
    for (std::size_t i = 0; i < At; ++i) {
        if (Script[i] == '\n' || (Script[i] == '\r' && (i + 1 >= Script.size() || Script[i + 1] != '\n'))) {
            ++Line;
            Column = 1;
        } else if (Script[i] != '\r') {
            ++Column;
        }
    }
}

}  // namespace cairn
