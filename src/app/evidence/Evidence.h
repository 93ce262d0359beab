#pragma once
// What an evidence pack tells: whose log, from where, over which range, the
// outcomes in it and the outages found in them.

#include "app/history/HistoryReader.h"
#include "app/history/OutageFinder.h"

#include <string>
#include <vector>

namespace harrowmark::app {

struct TEvidence {
    std::string Host;
    std::string Address;         // the target's address as logged; may be empty
    std::string MonitoringHost;  // the machine the log was written on
    double From = 0, To = 0;     // table stamps (HistoryStamp), local time
    std::vector<THistoryPoint> Points;
    std::vector<TOutage> Outages;
};

}  // namespace harrowmark::app
