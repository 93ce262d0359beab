#pragma once
// Statements cut from UTF-8 input as it arrives: text is appended as it is
// read (whole lines, or a whole script), and each statement is handed out as
// soon as its ';' has come, so a statement runs before the input after it
// has been read. Lines and columns count across the whole input, from 1,
// as the engine counts them in a script.
//
// Invariant: the pending text from FUsed on starts where the next statement
// starts, at FLine and FColumn; it holds the statements one append brought
// and not yet handed out, the last perhaps not ended.
//
// A character that ISO-8859-1 lacks, outside a comment, refuses its
// statement (TStatement::Fault); the statements after it are read as usual.

#include "db/sql/ScriptText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cairnsql {

struct TStatement {
    std::string Text;  // ISO-8859-1, without its ';'
    // Where Text starts (for the parser, which counts on from there), and
    // where its first character that is no blank or comment stands.
    std::uint32_t TextLine = 1;
    std::uint32_t TextColumn = 1;
    std::uint32_t Line = 1;
    std::uint32_t Column = 1;
    std::uint32_t Number = 0;  // 1 for the first statement of the input
    // The first character outside ISO-8859-1 that is not in a comment: the
    // statement is refused (cairn::CheckScriptText raises it).
    std::optional<cairn::TScriptFault> Fault;
};

class TStatementStream {
public:
    void Append(std::string_view Utf8);
    // The next statement ended by ';' (empty ones passed over), or with
    // AtEnd also the last one without its ';'; none while it has not ended.
    std::optional<TStatement> Next(bool AtEnd);
    // Whether a statement has begun and not yet ended.
    bool Open() const;
    // Forgets the statement that has not ended (the line that Ctrl+C dropped).
    void Discard();
    // The line and column where the next statement starts.
    std::uint32_t Line() const { return FLine; }
    std::uint32_t Column() const { return FColumn; }

private:
    std::string FPending;
    std::size_t FUsed = 0;               // bytes of FPending handed out
    std::optional<std::string> FLatin1;  // FPending from FUsed as it was at the last conversion
    std::size_t FLatin1Used = 0;
    bool FStarted = false;
    // No ';' came since the pending text was last found without an end.
    bool FWithoutEnd = false;
    std::uint32_t FLine = 1;
    std::uint32_t FColumn = 1;
    std::uint32_t FCount = 0;
};

// The length of Utf8 without a sequence cut off at its end (the rest of a
// character a later read brings).
std::size_t CompleteUtf8Length(std::string_view Utf8);

}  // namespace cairnsql
