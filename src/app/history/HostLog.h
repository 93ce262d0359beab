#pragma once
// A host's whole log over a range at once, with its outages and target
// address: for the terminal and the evidence pack, which read outside any
// event loop a window would need.

#include "app/history/HistoryReader.h"
#include "app/history/OutageFinder.h"

#include <string>
#include <vector>

namespace harrowmark::app {

struct THostLog {
    std::vector<THistoryPoint> Points;
    std::vector<TOutage> Outages;  // the open one closed as at the end
    std::string Address;
    std::size_t RowsRead = 0;
};

// Raises what THistoryReader raises.
THostLog ReadHostLog(const std::string& Folder, const THistoryQuery& Query);

}  // namespace harrowmark::app
