#pragma once
// The index, among Count ordered times, of the nearest-rank Percent-th
// percentile (the smallest time at least Percent percent of them reach), as
// the window statistics take it. Count at least 1.

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace harrowmark::app {

inline std::size_t NearestRank(std::size_t Count, double Percent)
{
    const double Rank = std::ceil(Percent / 100 * static_cast<double>(Count));
    return std::min(static_cast<std::size_t>(std::max(Rank, 1.0)) - 1, Count - 1);
}

}  // namespace harrowmark::app
