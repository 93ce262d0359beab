#include "icmp/PathRules.h"

#include <algorithm>

namespace harrowmark::icmp {

std::vector<bool> RateLimitedHops(const std::vector<THopStatistics>& Hops)
{
    std::vector<bool> limited(Hops.size(), false);
    // The lowest loss of any answering hop after the one looked at.
    double lowestLater = 101.0;
    for (std::size_t i = Hops.size(); i-- > 0;) {
        const THopStatistics& hop = Hops[i];
        const double loss = hop.LossPercent();
        limited[i] = hop.Received() > 0 && loss > 0.0 && lowestLater < loss;
        if (hop.Received() > 0) lowestLater = std::min(lowestLater, loss);
    }
    return limited;
}

}  // namespace harrowmark::icmp
