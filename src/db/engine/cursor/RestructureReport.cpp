/*
 * Passes losses and progress to the cursor's callbacks, remembering the handler's wish for silence
 * and the last percentage reported.
 */
#include "db/engine/cursor/RestructureReport.h"

#include <algorithm>
#include <cmath>

namespace cairn {

bool TRestructureReport::DataLost(TDataLossCause Cause, const std::string& Context)
{
    if (FStopAsking || !FCursor.FDataLostCallback) return true;
    bool proceed = true;
    FCursor.FDataLostCallback(Cause, Context, proceed, FStopAsking);
    return proceed;
}

void TRestructureReport::Progress(std::int32_t Done, std::int32_t Total)
{
    if (!FCursor.FProgressCallback) return;
    // An empty table counts as fully done.
    const int percent = Total <= 0 ? 100 : static_cast<int>(std::lround(Done * 100.0 / Total));
    const int step = std::max<int>(1, FStep);
    // With a step of 5 and 10 last reported, 14 stays silent and 15 is reported.
    if (percent - FLastPercent >= step || (percent == 100 && FLastPercent != 100)) {
        FLastPercent = percent;
        FCursor.FProgressCallback(percent);
    }
}

}  // namespace cairn
