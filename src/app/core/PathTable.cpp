#include "app/core/PathTable.h"

#include "icmp/Icmp.h"

#include <cstdio>

namespace harrowmark::app {
namespace {

constexpr int AddressWidth = 40;

std::string Milliseconds(std::int64_t Us)
{
    const std::string text = MillisecondsText(Us);
    return std::string(text.size() < 8 ? 8 - text.size() : 0, ' ') + text;
}

}  // namespace

std::string HopAddressText(const icmp::TPathHop& Hop, const TNameOf& NameOf)
{
    if (Hop.Address.empty()) return "(no answer)";
    const std::optional<std::string> name = NameOf ? NameOf(Hop.Address) : std::nullopt;
    return name && !name->empty() ? *name + " (" + Hop.Address + ")" : Hop.Address;
}

std::string MillisecondsText(std::int64_t Us)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(Us) / 1000.0);
    return text;
}

std::vector<std::string> PathTableLines(const std::vector<icmp::TPathHop>& Hops, const TNameOf& NameOf)
{
    char line[256];
    std::snprintf(line, sizeof line, "%3s  %-*s %5s %6s %8s %8s %8s %8s %8s", "Hop", AddressWidth, "Address", "Sent",
                  "Loss%", "Last", "Min", "Mean", "Max", "Jitter");
    std::vector<std::string> lines{line};
    std::vector<icmp::THopStatistics> figures;
    for (const icmp::TPathHop& hop : Hops) figures.push_back(hop.Statistics);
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
        }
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
