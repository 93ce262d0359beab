#include "db/sql/LikePattern.h"

#include <cstddef>

namespace cairn {

// Backtracks only to the last '%', so the time is bounded by the product of
// the two lengths whatever the pattern.
bool LikeMatches(std::string_view Text, std::string_view Pattern, char Escape)
{
    std::size_t t = 0, p = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < Text.size()) {
        if (p < Pattern.size() && Pattern[p] == '%') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < Pattern.size()) {
            const bool escaped = Escape != 0 && Pattern[p] == Escape && p + 1 < Pattern.size();
            const char c = escaped ? Pattern[p + 1] : Pattern[p];
            if ((!escaped && c == '_') || c == Text[t]) {
                p += escaped ? 2 : 1;
                ++t;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        p = starP;
        t = ++starT;
    }
    while (p < Pattern.size() && Pattern[p] == '%') ++p;
    return p == Pattern.size();
}

}  // namespace cairn
