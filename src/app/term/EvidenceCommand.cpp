/*
 * Reads the host's log for the range, moves its points and outages into a TEvidence and has the
 * pack written from that. The summary goes to Out only after the pack is written; an empty range
 * or an exception goes to Err instead.
 */
#include "app/term/EvidenceCommand.h"

#include "app/core/LogTableFolder.h"
#include "app/evidence/EvidencePack.h"
#include "app/history/HistoryTime.h"
#include "app/history/HostLog.h"

#include <QGuiApplication>
#include <QSysInfo>

#include <ostream>

namespace harrowmark::app {

int WriteEvidence(int argc, char** argv, const TTermOptions& Options, std::ostream& Out, std::ostream& Err)
{
    // Has to precede the QGuiApplication, which picks its platform when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication Application(argc, argv);
    TEvidence Evidence{Options.Host, {}, QSysInfo::machineHostName().toStdString(), Options.From.value_or(0), Options.To.value_or(HistoryNow()), {}, {}};
    // Built before From may move, so the message about an empty range names the range asked for,
    // with 0 as the start when none was given.
    const std::string Range = HistoryTimeText(Evidence.From) + " to " + HistoryTimeText(Evidence.To);
    try {
        THostLog Log = ReadHostLog(LogTableFolder(Options.Dir), {Options.Host, Evidence.From, Evidence.To});
        // Also guards the front() below, which needs at least one point.
        if (Log.Points.empty()) {
            Err << "harrowmark-term: No rows of " << Options.Host << " from " << Range << ": no evidence written\n";
            return 1;
        }
        // Without --from the range starts where the log does.
        if (!Options.From) Evidence.From = Log.Points.front().Stamp;
        Evidence.Address = Log.Address;
        Evidence.Points = std::move(Log.Points);
        Evidence.Outages = std::move(Log.Outages);
        WriteEvidencePack(Options.Evidence, Evidence);
    } catch (const std::exception& Error) {
        Err << "harrowmark-term: " << Error.what() << '\n';
        return 2;
    }
    Out << "Evidence of " << Options.Host << " from " << HistoryTimeText(Evidence.From) << " to "
        << HistoryTimeText(Evidence.To) << ": " << Evidence.Points.size() << " outcomes, " << Evidence.Outages.size()
        << " outages, written to " << Options.Evidence << '\n';
    return 0;
}

}  // namespace harrowmark::app
