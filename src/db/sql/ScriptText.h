#pragma once
// The UTF-8 text of an SQL script (a file given to cairn-sql, the lines of a
// query component) as the engine's ISO-8859-1 text.
//
// A byte-order mark at the start is dropped. A character that ISO-8859-1
// lacks, and a byte that is no UTF-8, would become '?' and so make two names
// one or change a value: outside a comment it is a fault that refuses the
// whole script before any statement runs; inside a comment it is harmless and
// becomes '?'. Lines and columns are counted in characters, the way the
// splitter and the parser count them in the converted text, so a fault and a
// parse error name a place the same way.

#include "db/engine/cairneng.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cairn {

struct TScriptFault {
    std::string Message;
    std::uint32_t Line = 1;
    std::uint32_t Column = 1;
};

struct TScriptText {
    std::string Latin1;
    std::optional<TScriptFault> Fault;  // the first one
};

TScriptText ScriptTextFromUtf8(std::string_view Utf8);

// Raises the fault, when there is one, as the parse error 11949 with its line
// and column.
void CheckScriptText(TDataEngine& Engine, const TScriptText& Text, const std::string& DatabaseName);

}  // namespace cairn
