/*
 * Orders names by their lower-case bytes; when one is the beginning of the other the shorter comes
 * first, so "Cust" sorts before "customer".
 */
#include "db/engine/session/TableNames.h"

#include "platform/Platform.h"

#include <algorithm>

namespace cairn {

using harrowmark::platform::Latin1Lower;

int CompareNamesNoCase(std::string_view A, std::string_view B)
{
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Without the cast, letters above 127 could be negative.
        const int a = Latin1Lower(static_cast<std::uint8_t>(A[i]));
        const int b = Latin1Lower(static_cast<std::uint8_t>(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

}  // namespace cairn
