#pragma once
// Judgements over a path's hop table, one row per time to live from 1.
// Pure functions over the figures, so they can be checked on tables of cases.

#include "icmp/HopStatistics.h"

#include <vector>

namespace harrowmark::icmp {

// Per hop: true where the hop lost probes but a later hop that answers lost
// fewer. Probes that pass a hop and come back from beyond it were not lost
// there, so the hop only declines to answer some of them (rate limiting or a
// filter on its own messages), which is no loss on the path.
std::vector<bool> RateLimitedHops(const std::vector<THopStatistics>& Hops);

}  // namespace harrowmark::icmp
