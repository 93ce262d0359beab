#pragma once
// The route changes of one host in a time range, read from the route-change
// table "harrowmark_routes" beside the log table (the path prober writes a
// row per change), for marks on the history timeline. Route changes are
// few, so the table is read at once. A folder without that table has no
// route changes; any other engine error passes on.

#include "app/history/HistoryReader.h"

#include <string>
#include <vector>

namespace harrowmark::app {

struct TRouteMark {
    double Stamp = 0;  // table stamp
    std::string OldRoute, NewRoute;
};

// Folder ends in '/'; the marks come in the table's order.
std::vector<TRouteMark> ReadRouteMarks(const std::string& Folder, const THistoryQuery& Query);

}  // namespace harrowmark::app
