#pragma once
// The texts of the path view, in the terminal and the window: the hop table,
// its cells and the line of a route change. Pure: the figures and the names
// known so far in, text out.

#include "icmp/Icmp.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harrowmark::app {

// The reverse name of an address when one is known (empty: it has none).
using TNameOf = std::function<std::optional<std::string>(const std::string& Address)>;

// "name (address)" or the address, "(no answer)" for a hop never answered.
std::string HopAddressText(const icmp::TPathHop& Hop, const TNameOf& NameOf);

// Microseconds as milliseconds with two decimals.
std::string MillisecondsText(std::int64_t Us);

// The rounds a hop line's graph shows.
// Twelve keep a hop line within 120 columns.
inline constexpr std::size_t SparklineRounds = 12;

// A graph of the last Width of a hop's recent round trips (oldest first), one
// column each, the latest at the right: a block from "▁" to "█" by its share
// of the highest of them, "×" for a probe without answer, blanks before the
// first round. UTF-8.
std::string HopSparkline(const std::deque<std::optional<std::int64_t>>& Recent, std::size_t Width);

// A heading line, then one line per hop: number, "name (address)" or the
// address, or "(no answer)" for a hop that never answered, sent, loss in
// percent, last, min, mean, max and jitter in milliseconds (blanks while
// none answered), and the graph of its last SparklineRounds rounds; a hop
// whose loss does not continue to later hops ends in "rate-limited".
std::vector<std::string> PathTableLines(const std::vector<icmp::TPathHop>& Hops, const TNameOf& NameOf);

// The answering hops by time to live, joined by blanks: "A B C".
std::string RouteText(const std::vector<std::string>& Route);

// "Route changed: A B C -> A D C", the answering hops by time to live.
std::string RouteChangeLine(const icmp::TRouteChange& Change);

}  // namespace harrowmark::app
