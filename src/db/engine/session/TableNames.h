#pragma once
// Table names compare without regard to case (ISO-8859-1 letters), the way
// the lock file, the directory's table list and the session's folder list
// match them.

#include <string_view>

namespace cairn {

// <0, 0 or >0 like strcmp, on the lower-case forms.
int CompareNamesNoCase(std::string_view A, std::string_view B);
inline bool SameNameNoCase(std::string_view A, std::string_view B)
{
    return CompareNamesNoCase(A, B) == 0;
}

}  // namespace cairn
