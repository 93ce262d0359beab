#pragma once
// Cuts an SQL script into single statements at ';'.
//
// The script is 8-bit text; lines end in CR LF, LF or a lone CR, each counted
// once. Positions are 1-based lines and columns across the whole script, so a
// statement parsed with its starting position reports errors where the user
// sees them.
//
// A ';' or ':' inside a quoted run ('...', "...", [...]) or a comment neither
// ends the statement nor marks a parameter. Elsewhere ':' and the parameter
// name after it (an identifier run, "quoted" or [bracketed]) become '?'. The
// '?' is followed by blanks (line breaks kept) so that every later character
// of the statement stays at its original line and column.
//
// The blanks and comments after a ';' go with the statement before it, so the
// next statement starts at its first real character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cairn {

// Where the splitter stands in a script. A fresh script starts at offset 0,
// line 1, column 1.
struct TSQLScanState {
    std::size_t Offset = 0;  // 0-based byte offset of the next statement
    std::uint32_t Line = 1;  // its line and column
    std::uint32_t Column = 1;
    std::uint32_t LastLine = 1;  // where the statement just extracted starts
    std::uint32_t LastColumn = 1;
};

// Returns the statement that starts at State.Offset (without its ';') and
// advances State past it. When CollectParameters is set, Parameters is
// cleared and receives the non-empty parameter names in order.
std::string ExtractNextStatement(std::string_view Script, TSQLScanState& State, bool CollectParameters,
                                 std::vector<std::string>& Parameters);

// Whether a statement holds nothing but blanks and comments (the text
// between two ';' in a row, or before the first). A run passes over such a
// statement: it neither runs nor ends the script.
bool IsEmptyStatement(std::string_view Text);

// Moves Line and Column over the first At bytes of Script the way the
// splitter counts them (a CR right before an LF at At is no break of its own).
void AdvancePlace(std::string_view Script, std::size_t At, std::uint32_t& Line, std::uint32_t& Column);

// A run of bytes of a script: [Begin, End).
struct TTextRange {
    std::size_t Begin = 0;
    std::size_t End = 0;
};

// The comments of the whole script in order, as the splitter passes them
// (a comment inside a quoted run is none).
std::vector<TTextRange> CommentRanges(std::string_view Script);

struct TScriptStatement {
    std::string Text;
    std::uint32_t Line = 1;
    std::uint32_t Column = 1;
};

// The statements a run of the script would execute, in order, empty ones
// left out.
std::vector<TScriptStatement> SplitScript(std::string_view Script);

}  // namespace cairn
