/*
 * Reads one host's logged outcomes slice by slice into an outage finder, then writes the outages
 * it found and their totals. The finder is asked for its result only after the last slice has gone
 * in. A std::exception during the read ends the call with status 2 before anything reaches Out.
 */
#include "app/term/OutageReport.h"

#include "app/core/LogTableFolder.h"
#include "app/history/HistoryTime.h"
#include "app/history/OutageFinder.h"

#include <cstdio>
#include <ostream>

namespace harrowmark::app {

int PrintOutages(const TTermOptions& Options, std::ostream& Out, std::ostream& Err)
{
    // The end is fixed once, so the query and the printed range agree even when the clock moves on
    // during the read.
    const THistoryQuery Query{Options.Host, Options.From.value_or(0), Options.To.value_or(HistoryNow())};
    TOutageFinder Finder;
    std::size_t Outcomes = 0;
    try {
        THistoryReader Reader(LogTableFolder(Options.Dir), "harrowmark", Query);
        std::vector<THistoryPoint> Slice;
        for (bool More = true; More;) {
            Slice.clear();
            More = Reader.ReadSlice(10000, Slice);
            // Points are added before More is tested, so rows that come with the final slice count
            // too.
            for (const THistoryPoint& Point : Slice) Finder.Add(Point);
            Outcomes += Slice.size();
        }
    } catch (const std::exception& Error) {
        Err << "harrowmark-term: " << Error.what() << '\n';
        return 2;
    }
    const std::string Range = HistoryTimeText(Query.From) + " to " + HistoryTimeText(Query.To);
    if (Outcomes == 0) {
        Out << "No rows of " << Options.Host << " from " << Range << '\n';
        return 0;
    }
    const auto Outages = Finder.Finished();
    Out << "Outages of " << Options.Host << " from " << Range << ": " << Outages.size() << '\n';
    double Down = 0;
    std::size_t Lost = 0;
    for (const TOutage& O : Outages) {
        char Worst[32] = "-";
        if (O.WorstRoundTripMs > 0) std::snprintf(Worst, sizeof Worst, "%.0f ms", O.WorstRoundTripMs);
        Out << HistoryTimeText(O.Start) << "  " << HistoryTimeText(O.End) << "  " << DurationText(O.DurationMs())
            << "  " << O.Lost << " lost  worst " << Worst << '\n';
        Down += O.DurationMs();
        Lost += O.Lost;
    }
    Out << "Total: " << DurationText(Down) << " down, " << Lost << " probes lost in outages, " << Outcomes
        << " outcomes read\n";
    return 0;
}

}  // namespace harrowmark::app
