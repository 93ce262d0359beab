/*
 * Trims, checks and compares index names; an empty one fails the first-character test and so is
 * not valid.
 */
#include "db/engine/index/IndexNames.h"

#include "db/engine/core/Locale.h"
#include "db/engine/index/IndexDefinition.h"

namespace cairn {

std::string TrimIndexName(std::string_view Name)
{
    // Without the cast, bytes from 128 up would be negative where char is signed, and would be
    // trimmed as blanks.
    const auto Blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!Name.empty() && Blank(Name.front())) Name.remove_prefix(1);
    while (!Name.empty() && Blank(Name.back())) Name.remove_suffix(1);
    return std::string(Name);
}

bool ValidFirstCharacter(std::string_view Name)
{
    if (Name.empty()) return false;
    const unsigned char c = static_cast<unsigned char>(Name.front());
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 128 && c <= 254);
}

bool ValidIndexName(std::string_view Name) { return ValidFirstCharacter(Name) && Name.size() <= MaxIndexNameLength; }

// Equal sizes are required besides equal text.
bool SameIndexName(std::string_view A, std::string_view B) { return AnsiCharMap().CompareText(A, B) == 0 && A.size() == B.size(); }

}  // namespace cairn
