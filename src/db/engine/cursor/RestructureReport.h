#pragma once
// What a restructure tells its caller while it runs: its progress, and each
// value or record it cannot carry over, through the cursor's callbacks.
// Shared by the full rebuild and the index rebuild, which report alike.

#include "db/engine/cursor/DataCursor.h"

#include <cstdint>
#include <string>

namespace cairn {

class TRestructureReport {
public:
    // Step: the least growth in percent between two progress reports.
    TRestructureReport(const TDataCursor& Cursor, std::int32_t Step) : FCursor(Cursor), FStep(Step) {}

    // False when the handler asks to abandon the restructure; without a
    // handler, or once it asked for no more calls, the loss is silent.
    bool DataLost(TDataLossCause Cause, const std::string& Context);
    // Reports Done of Total when the percentage grew by the step, and 100
    // once, when reached.
    void Progress(std::int32_t Done, std::int32_t Total);

private:
    const TDataCursor& FCursor;
    std::int32_t FStep;
    bool FStopAsking = false;
    int FLastPercent = 0;
};

}  // namespace cairn
