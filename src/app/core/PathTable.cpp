/*
 * Renders the measured hops of a network path as lines of text. A row is built from padded pieces
 * (address, counts, five timing figures and a small graph), with blanks standing in for missing
 * values so that the columns stay aligned. Names come from a lookup the caller supplies, and a
 * route change is written as two blank-separated hop lists. Nothing is kept between calls.
 */
#include "app/core/PathTable.h"

#include "icmp/Icmp.h"

#include <algorithm>
#include <cstdio>

namespace harrowmark::app {
namespace {

constexpr int AddressWidth = 40;
constexpr int FigureWidth = 8;
constexpr int Figures = 5;  // last, min, mean, max, jitter

std::string Milliseconds(std::int64_t Us)
{
    const std::string text = MillisecondsText(Us);
    const auto Width = static_cast<std::size_t>(FigureWidth);
    // The sizes are compared before subtracting because they are unsigned: a text wider than the
    // column is left whole, where a bare subtraction would wrap to a huge count.
    return std::string(text.size() < Width ? Width - text.size() : 0, ' ') + text;
}

}  // namespace

std::string HopAddressText(const icmp::TPathHop& Hop, const TNameOf& NameOf)
{
    if (Hop.Address.empty()) return "(no answer)";
    // Calling an empty std::function throws, so NameOf is tested first. An empty name is treated
    // like an unknown one and leaves the bare address.
    const std::optional<std::string> name = NameOf ? NameOf(Hop.Address) : std::nullopt;
    return name && !name->empty() ? *name + " (" + Hop.Address + ")" : Hop.Address;
}

std::string MillisecondsText(std::int64_t Us)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(Us) / 1000.0);
    return text;
}

std::string HopSparkline(const std::deque<std::optional<std::int64_t>>& Recent, std::size_t Width)
{
    static const char* const Levels[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                         "\u2585", "\u2586", "\u2587", "\u2588"};
    constexpr std::size_t LevelCount = std::size(Levels);
    const std::size_t Shown = std::min(Recent.size(), Width);
    const auto First = Recent.end() - static_cast<std::ptrdiff_t>(Shown);
    std::int64_t Highest = 0;
    // A probe without answer counts as 0 here, so it never raises the scale.
    for (auto It = First; It != Recent.end(); ++It) Highest = std::max(Highest, It->value_or(0));
    std::string Graph(Width - Shown, ' ');
    for (auto It = First; It != Recent.end(); ++It) {
        if (!*It) {
            Graph += "\u00d7";
            continue;
        }
        // The highest is the top block; the lowest block is also where a
        // round trip is nothing next to it.
        const std::size_t Level =
            Highest > 0 ? static_cast<std::size_t>(**It * static_cast<std::int64_t>(LevelCount - 1) / Highest) : 0;
        // With 10000 and 20000 us the smaller gives 10000 * 7 / 20000 = 3, the fourth of the eight
        // blocks, and the larger gives 7, the top one.
        Graph += Levels[std::min(Level, LevelCount - 1)];
    }
    return Graph;
}

std::vector<std::string> PathTableLines(const std::vector<icmp::TPathHop>& Hops, const TNameOf& NameOf)
{
    char line[256];
    std::snprintf(line, sizeof line, "%3s  %-*s %5s %6s %8s %8s %8s %8s %8s  %s", "Hop", AddressWidth, "Address", "Sent",
                  "Loss%", "Last", "Min", "Mean", "Max", "Jitter", "Graph");
    std::vector<std::string> lines{line};
    std::vector<icmp::THopStatistics> figures;
    for (const icmp::TPathHop& hop : Hops) figures.push_back(hop.Statistics);
    // Judged over the whole path at once, because a hop's mark depends on the loss at later hops;
    // the flags are read by the same index as Hops.
    const std::vector<bool> limited = icmp::RateLimitedHops(figures);
    for (std::size_t i = 0; i < Hops.size(); ++i) {
        const icmp::THopStatistics& s = Hops[i].Statistics;
        std::snprintf(line, sizeof line, "%3zu  %-*s %5u %6.1f", i + 1, AddressWidth, HopAddressText(Hops[i], NameOf).c_str(),
                      s.Sent(), s.LossPercent());
        std::string text = line;
        if (s.Received() > 0) {
            // Appended one by one: GCC 12 warns falsely on a sum starting with a literal.
            for (const std::int64_t us : {s.LastUs(), s.MinUs(), s.MeanUs(), s.MaxUs(), s.JitterUs()}) {
                text += ' ';
                text += Milliseconds(us);
            }
        } else {
            // Five figures of 8 columns, each with its leading blank, make 45 blanks, so the graph
            // starts where it does on answering rows.
            text.append(static_cast<std::size_t>(Figures * (FigureWidth + 1)), ' ');
        }
        text += "  ";
        text += HopSparkline(Hops[i].Recent, SparklineRounds);
        if (limited[i]) text += "  rate-limited";
        lines.push_back(text);
    }
    return lines;
}

std::string RouteText(const std::vector<std::string>& Route)
{
    std::string text;
    for (const std::string& hop : Route) {
        if (!text.empty()) text += ' ';
        text += hop;
    }
    return text;
}

std::string RouteChangeLine(const icmp::TRouteChange& Change)
{
    return "Route changed: " + RouteText(Change.Before) + " -> " + RouteText(Change.After);
}

}  // namespace harrowmark::app
