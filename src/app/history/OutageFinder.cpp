/*
 * Finds outages in one pass: each point first goes through the log's pace check, then opens,
 * extends or closes the single open stretch. Replies after a loss stay provisional until another
 * loss takes them into the stretch or enough of them end it.
 */
#include "app/history/OutageFinder.h"

#include <algorithm>

namespace harrowmark::app {

TOutage TOutageFinder::Ended() const
{
    TOutage Outage = *FOpen;
    Outage.End = FRepliesInARow ? FFirstReply : FLastLoss;
    // Only the first reply after the last loss counts here, since later ones fall after End.
    Outage.WorstRoundTripMs = FRepliesInARow ? std::max(FWorst, FFirstReplyMs) : FWorst;
    return Outage;
}

void TOutageFinder::Close()
{
    if (FOpen->Lost >= FRules.MinLost) FOutages.push_back(Ended());
    FOpen.reset();
}

bool TOutageFinder::Add(const THistoryPoint& Point)
{
    const bool Gap = FPace.Next(Point.Stamp);
    // Closed before the point is judged, so that a loss after the gap opens a stretch of its own.
    if (FOpen && Gap) Close();
    const double Ms = Point.Outcome.RoundTripMs;
    if (!Point.Outcome.Received) {
        if (!FOpen) {
            FOpen = TOutage{Point.Stamp, Point.Stamp, 0, 0};
            FWorst = 0;
            FSinceLossMs = 0;
        }
        // The replies since the previous loss lie inside the outage now.
        FWorst = std::max(FWorst, FSinceLossMs);
        ++FOpen->Lost;
        FLastLoss = Point.Stamp;
        FRepliesInARow = 0;
        FSinceLossMs = 0;
        return Gap;
    }
    if (!FOpen) return Gap;
    if (FRepliesInARow++ == 0) {
        FFirstReply = Point.Stamp;
        FFirstReplyMs = Ms;
    }
    FSinceLossMs = std::max(FSinceLossMs, Ms);
    if (FRepliesInARow >= FRules.Recovery) Close();
    return Gap;
}

std::vector<TOutage> TOutageFinder::Finished() const
{
    std::vector<TOutage> All = FOutages;
    if (FOpen && FOpen->Lost >= FRules.MinLost) All.push_back(Ended());
    return All;
}

}  // namespace harrowmark::app
