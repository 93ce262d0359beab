#pragma once
// Rules for the names of secondary indexes: at most 60 characters, the first
// a letter, an underscore or a character 128 to 254; names compare without
// regard to case (ISO-8859-1).

#include <string>
#include <string_view>

namespace cairn {

std::string TrimIndexName(std::string_view Name);
bool ValidFirstCharacter(std::string_view Name);
bool ValidIndexName(std::string_view Name);
bool SameIndexName(std::string_view A, std::string_view B);

}  // namespace cairn
