#include "icmp/RouteTracker.h"

namespace harrowmark::icmp {

std::optional<TRouteChange> TRouteTracker::Observe(const TPathRound& Round)
{
    const std::vector<std::string> before = Route();
    bool changed = false;
    if (Round.HostHop) {
        changed = FHostHop && *FHostHop != *Round.HostHop;
        FHostHop = Round.HostHop;
    }
    const std::size_t count = FHostHop ? *FHostHop + 1 : Round.Answers.size();
    if (FHops.size() < count) FHops.resize(count);
    for (std::size_t i = 0; i < Round.Answers.size() && i < count; ++i) {
        const auto& answer = Round.Answers[i];
        if (!answer) continue;
        changed = changed || (FHops[i] && *FHops[i] != *answer);
        FHops[i] = answer;
    }
    FHops.resize(count);
    const bool first = !FSeen;
    FSeen = true;
    if (first || !changed) return std::nullopt;
    return TRouteChange{before, Route()};
}

std::vector<std::string> TRouteTracker::Route() const
{
    std::vector<std::string> route;
    for (const auto& hop : FHops) route.push_back(hop.value_or("*"));
    return route;
}

}  // namespace harrowmark::icmp
