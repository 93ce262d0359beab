#pragma once
// What a restructure tells its caller while it runs: its progress, and each
// value or record it cannot carry over, through the cursor's callbacks; and
// the account of those losses (DataLossAccount.h). Shared by the full
// rebuild and the index rebuild, which report alike.
//
// Consent: a loss is accepted when the data-lost handler lets the
// restructure go on (or asked for no more calls after doing so). Without a
// handler only the values of the columns the statement drops are accepted.
// Once a loss is refused the restructure goes on only to count what it would
// lose, no more calls are made, and it is abandoned at its end.

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/cursor/DataLossAccount.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cairn {

class TDataSession;

class TRestructureReport {
public:
    // Progress goes out in the session's steps; the session's interrupt
    // request is asked between records.
    TRestructureReport(const TDataCursor& Cursor, const TDataSession& Session);

    void DataLost(TDataLossKind Kind, const std::string& Context);
    // A loss was refused: the restructure must be abandoned.
    bool Refused() const { return FRefused; }
    const std::vector<TDataLoss>& Losses() const { return FLosses; }
    // Reports Done of Total when the percentage grew by the step, and 100
    // once, when reached.
    void Progress(std::int32_t Done, std::int32_t Total);
    // EInterrupted when the session's interrupt request answers true.
    void CheckInterrupt() const;

private:
    const TDataCursor& FCursor;
    const TDataSession& FSession;
    bool FStopAsking = false;
    bool FRefused = false;
    int FLastPercent = 0;
    std::vector<TDataLoss> FLosses;
};

}  // namespace cairn
