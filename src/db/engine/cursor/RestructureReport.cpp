/*
 * Keeps the running account of a restructure's losses and passes losses, progress and interrupt
 * requests between the cursor, the session and the work. It only records a refusal; the caller
 * must ask for it.
 */
#include "db/engine/cursor/RestructureReport.h"

#include "db/engine/core/Interrupted.h"
#include "db/engine/session/DataSession.h"

#include <algorithm>
#include <cmath>

namespace cairn {

TRestructureReport::TRestructureReport(const TDataCursor& Cursor, const TDataSession& Session)
    : FCursor(Cursor), FSession(Session)
{
}

void TRestructureReport::DataLost(TDataLossKind Kind, const std::string& Context)
{
    const auto same = [&](const TDataLoss& Loss) { return Loss.Kind == Kind && Loss.Context == Context; };
    if (const auto at = std::find_if(FLosses.begin(), FLosses.end(), same); at != FLosses.end()) ++at->Count;
    else FLosses.push_back({Kind, Context, 1});
    // The loss is already counted here, so the account stays complete after a refusal or once
    // calls have stopped.
    if (FRefused || FStopAsking) return;
    if (!FCursor.FDataLostCallback) {
        FRefused = Kind != TDataLossKind::DroppedValue;
        return;
    }
    bool proceed = true;
    FCursor.FDataLostCallback(CauseOf(Kind), Context, proceed, FStopAsking);
    FRefused = !proceed;
}

void TRestructureReport::Progress(std::int32_t Done, std::int32_t Total)
{
    if (!FCursor.FProgressCallback) return;
    const int percent = Total <= 0 ? 100 : static_cast<int>(std::lround(Done * 100.0 / Total));
    const int step = std::max<int>(1, FSession.FProgress);
    // With a step of 5 and 10 reported last, 14 stays silent and 15 goes out. The second test lets
    // 100 through when the last stretch is shorter than a step.
    if (percent - FLastPercent >= step || (percent == 100 && FLastPercent != 100)) {
        FLastPercent = percent;
        FCursor.FProgressCallback(percent);
    }
}

void TRestructureReport::CheckInterrupt() const
{
    if (FSession.FInterruptRequested && FSession.FInterruptRequested()) throw EInterrupted();
}

}  // namespace cairn
