#pragma once
// Decides when the route to a host changed, from the answers of each round
// of path probes. The route is the sequence of answering hops: per time to
// live the address that answered last, up to the hop where the host itself
// answered. A hop that did not answer in a round changes nothing (it may
// have lost the probe or declined to answer); a hop answering from another
// address, or the host answering at another time to live, is a change.
// Invariant: Route() holds no hop beyond the host's, once the host answered.

#include <optional>
#include <string>
#include <vector>

namespace harrowmark::icmp {

// One round: per time to live from 1, the address that answered, or none.
struct TPathRound {
    std::vector<std::optional<std::string>> Answers;
    std::optional<std::size_t> HostHop;  // index into Answers where the host answered
};

struct TRouteChange {
    std::vector<std::string> Before;  // addresses by hop; "*" where none answered yet
    std::vector<std::string> After;
};

class TRouteTracker {
public:
    // Takes in a round; returns the change when the route differs from the
    // one before it. The first round only sets the route.
    std::optional<TRouteChange> Observe(const TPathRound& Round);

    std::vector<std::string> Route() const;

private:
    std::vector<std::optional<std::string>> FHops;
    std::optional<std::size_t> FHostHop;
    bool FSeen = false;
};

}  // namespace harrowmark::icmp
