#pragma once
// The outages in a host's logged outcomes, found as the outcomes are read,
// oldest first, one at a time (so a reading in slices keeps its list up to
// date without a second pass).
//
// An outage is a stretch where loss held: it starts at a probe without a
// reply and lasts while no more than Recovery - 1 replies in a row come
// between its losses; Recovery replies in a row end it, and so does a gap in
// the log (TLogPace with GapMs: the monitor was not running; what happened
// then is unknown, so the outage ends at the last probe before the gap). A
// stretch of fewer than MinLost losses is a dropped probe, no outage.
//
// Start is the first lost probe's time; End the time of the first reply
// after the last loss (the moment the host answered again), or the last
// lost probe's when the stretch ended at a gap or at the end of the log.
// WorstRoundTripMs is the slowest reply from Start to End (0: none came).
// Invariant: Outages() is in time order, never overlapping, each of at
// least MinLost losses; FOpen is the stretch still open.

#include "app/history/HistoryReader.h"
#include "app/history/LogPace.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace harrowmark::app {

struct TOutage {
    double Start = 0;  // table stamps (HistoryStamp)
    double End = 0;
    std::size_t Lost = 0;
    double WorstRoundTripMs = 0;
    double DurationMs() const { return End - Start; }
};

struct TOutageRules {
    std::size_t Recovery = 3;
    std::size_t MinLost = 2;
    double GapMs = 60000;
};

class TOutageFinder {
public:
    explicit TOutageFinder(TOutageRules Rules = {}) : FRules(Rules) {}

    // Points must come in time order. True when the step to Point is a gap
    // in the log.
    bool Add(const THistoryPoint& Point);
    // The outages ended so far.
    const std::vector<TOutage>& Outages() const { return FOutages; }
    // The outages with the open stretch closed as at the end of the log.
    std::vector<TOutage> Finished() const;

private:
    // The open stretch as it would end now.
    TOutage Ended() const;
    void Close();

    TOutageRules FRules;
    std::vector<TOutage> FOutages;
    std::optional<TOutage> FOpen;  // the stretch since its first loss
    double FLastLoss = 0;          // its last lost probe
    TLogPace FPace{FRules.GapMs};
    std::size_t FRepliesInARow = 0;  // since FLastLoss
    double FFirstReply = 0;          // the first of them
    double FFirstReplyMs = 0;
    double FWorst = 0;        // slowest reply between the stretch's losses
    double FSinceLossMs = 0;  // slowest reply since FLastLoss
};

}  // namespace harrowmark::app
