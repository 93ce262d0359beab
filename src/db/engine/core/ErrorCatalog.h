#pragma once
// The constant name and message text of every engine error code, and the
// filling of a text's placeholders from an error record.
// Pure functions over static tables: safe from any thread.

#include "db/engine/core/ErrorNames.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cairn {

// Longest error text, before "Cairn Engine Error # <code> " goes in front.
inline constexpr std::size_t MaxErrorTextLength = 254;

// The text given for a code with no entry in the catalogue.
inline constexpr std::string_view UnknownErrorText = "An unknown error occurred";

// What fills each placeholder of a text, in order.
enum class TErrorArg : char {
    Table = 'T',
    Index = 'I',
    Field = 'F',
    Database = 'D',
    Message = 'M',
    Line = 'L',
    Column = 'C',
    OSError = 'O',
};

struct TErrorCatalogEntry {
    std::uint16_t Code;
    std::string_view Name;
    std::string_view Text;  // with %s / %u placeholders
    std::string_view Args;  // one TErrorArg letter per placeholder
};

// Every code a local session can raise, in ascending order of code.
std::span<const TErrorCatalogEntry> ErrorCatalog();

// The catalogue entry of a code, or nullptr.
const TErrorCatalogEntry* FindErrorEntry(std::uint16_t Code);

// The constant name of a code: "CAIRN_NONE" for 0, the catalogue name, for the
// remote range "CAIRN_REMOTE_<code>", and "" for a code nobody defines.
std::string TranslateErrorConstant(std::uint16_t Code);

// The code's text with its placeholders filled from Record, cut to
// MaxErrorTextLength characters: the message is shortened first, so that the
// rest of the text (a parse error's line and column) stays. Record texts are copied as they are: a '%' in
// a name is never interpreted.
std::string FormatErrorText(std::uint16_t Code, const TErrorRecord& Record);

// "Cairn Engine Error # <code> <text>".
std::string FormatEngineErrorMessage(std::uint16_t Code, const TErrorRecord& Record);

}  // namespace cairn
