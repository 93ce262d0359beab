/*
 * Runs rounds of path probes against one host and shows each as a table. RunPath resolves the
 * host, opens the route log when it is wanted, then in each round probes, logs a route change,
 * requests the hops' names, lets TPathView draw and feeds the alert engine. The signal handler
 * sets a flag that the round loop and Pause both poll, so a stop is taken between steps and not
 * inside a round. A failure before the loop or in the probing ends the run with 2; a failed log
 * append is reported and the run goes on.
 */
#include "app/term/PathRun.h"

#include "app/core/AlertEngine.h"
#include "app/core/HostFamily.h"
#include "app/core/LogTableFolder.h"
#include "app/core/RouteLog.h"
#include "app/core/PathTable.h"
#include "app/core/ProbeTarget.h"
#include "app/runtime/AlertCommand.h"
#include "icmp/Icmp.h"
#include "platform/Platform.h"

#include <csignal>
#include <deque>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>

namespace harrowmark::app {
namespace {

volatile std::sig_atomic_t PathStopRequested = 0;

extern "C" void OnPathStop(int Signal)
{
    PathStopRequested = 1;
    // With the default action back, a second signal ends the process even while a round is still
    // waiting for its answers.
    std::signal(Signal, SIG_DFL);
}

// Route changes a redrawn screen keeps below the table.
constexpr std::size_t ShownChanges = 10;

// Draws the frames and keeps the recent route changes. On a terminal the changes are part of the
// frame, since each redraw wipes the screen; elsewhere a change is written once, ahead of its
// table.
class TPathView {
public:
    TPathView(std::string Heading, bool Redraw) : FHeading(std::move(Heading)), FRedraw(Redraw) {}

    void Show(const icmp::TPathProber& Prober, const icmp::TReverseNames& Names, int Round,
              const std::optional<icmp::TRouteChange>& Change)
    {
        if (Change) {
            FChanges.push_back(RouteChangeLine(*Change));
            if (FChanges.size() > ShownChanges) FChanges.pop_front();
            if (!FRedraw) std::cout << FChanges.back() << '\n';
        }
        // One write per frame, so a terminal never shows half a table.
        std::ostringstream frame;
        // Cursor to the top left, then clear from there to the end of the screen.
        if (FRedraw) frame << "\x1b[H\x1b[J";
        frame << FHeading << ", round " << Round << '\n';
        for (const std::string& line : PathTableLines(Prober.Hops(), [&Names](const std::string& Address) {
                 return Names.Name(Address);
             })) {
            frame << line << '\n';
        }
        if (FRedraw) {
            for (const std::string& line : FChanges) frame << line << '\n';
        } else {
            frame << '\n';
        }
        std::cout << frame.str() << std::flush;
    }

private:
    std::string FHeading;
    bool FRedraw;
    std::deque<std::string> FChanges;
};

// Waits the interval in slices, so Ctrl+C is taken at once.
void Pause(std::int32_t Milliseconds)
{
    constexpr std::int32_t Slice = 50;
    for (std::int32_t waited = 0; waited < Milliseconds && !PathStopRequested; waited += Slice) {
        // The last slice is cut to what is left: 120 ms sleeps 50, 50 and 20.
        platform::SystemClock().Sleep(static_cast<std::uint32_t>(std::min(Slice, Milliseconds - waited)));
    }
}

}  // namespace

int RunPath(const TTermOptions& Options)
{
    // The path of a probe target is the path to its host.
    const std::string host = ProbedHost(Options.Host);
    platform::TSocketLayer& sockets = platform::SystemSocketLayer();
    icmp::TPathProber prober(sockets);
    std::string address;
    try {
        const TPingTarget target = ResolvePingTarget(sockets, host, Options.Family);
        address = target.Address;
        prober.SetHost(address, target.Version);
    } catch (const std::exception& Error) {
        std::cerr << "harrowmark-term: " << host << ": " << Error.what() << '\n';
        return 2;
    }
    prober.SetTimeout(Options.TimeOut);
    std::unique_ptr<TRouteLog> routes;
    if (Options.UpdateDB) {
        try {
            routes = std::make_unique<TRouteLog>(LogTableFolder(Options.Dir));
            routes->Open();
        } catch (const std::exception& Error) {
            std::cerr << "harrowmark-term: " << Error.what() << '\n';
            return 2;
        }
    }
    icmp::TReverseNames names;
    const std::string heading = "Path to " + host + (address == host ? "" : " (" + address + ")");
    TPathView view(heading, platform::StandardOutputIsTerminal());
    // Set only after the lookup and the opening of the log, which do not poll the flag and would
    // seem to ignore Ctrl+C.
    std::signal(SIGINT, OnPathStop);
    std::signal(SIGTERM, OnPathStop);
    // Only the route rule measures rounds; the others wait for outcomes.
    TAlertEngine alerts(platform::SystemClock(), Options.AlertRules);
    bool reached = false;
    for (int round = 1; !PathStopRequested && (!Options.Count || round <= *Options.Count); ++round) {
        if (round > 1) Pause(Options.Interval);
        // A stop during the pause must not start one more round.
        if (PathStopRequested) break;
        std::optional<icmp::TRouteChange> change;
        try {
            change = prober.Round();
        } catch (const std::exception& Error) {
            std::cerr << "harrowmark-term: " << Error.what() << '\n';
            return 2;
        }
        // Stays true once the host has answered, so later silent rounds do not turn the exit
        // status into 1.
        reached = reached || prober.HostHop().has_value();
        if (change && routes) {
            try {
                routes->Append(host, *change);
            } catch (const std::exception& Error) {
                std::cerr << "harrowmark-term: " << Error.what() << '\n';
            }
        }
        for (const icmp::TPathHop& hop : prober.Hops()) {
            if (!hop.Address.empty()) names.Request(hop.Address);
        }
        view.Show(prober, names, round, change);
        // Called in rounds without a change too, because a route rule counts changes over the last
        // N rounds.
        for (const TAlertEvent& event : alerts.RouteRound(change.has_value())) {
            std::cerr << AlertText(event, Options.Host) << std::endl;
            if (!Options.AlertCommand.empty() && !RunAlertCommand(Options.AlertCommand, event, Options.Host))
                std::cerr << "Alert command could not be started: " << Options.AlertCommand << std::endl;
        }
    }
    return reached ? 0 : 1;
}

}  // namespace harrowmark::app
