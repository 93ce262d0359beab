#pragma once
// The route-change log: the table "harrowmark_routes" beside the log table,
// made by the same SQL engine the same way (so EXPORT, cairn-sql and the
// other tools work on it), one row per route change: Id, Timestamp, Host,
// OldRoute, NewRoute (the answering hops joined by blanks; the columns cut
// routes longer than they hold, as the log table cuts long texts).
//
// Opening creates the table when its files are missing; any other error
// passes on with the table closed. A row that cannot be posted is cancelled.
// One thread.

#include "db/components/cairntb.h"
#include "icmp/Icmp.h"

#include <string>

namespace harrowmark::app {

inline constexpr const char* RouteLogTableName = "harrowmark_routes";

class TRouteLog {
public:
    // Folder: where the table lives, ending in '/'.
    explicit TRouteLog(std::string Folder);

    void Open();
    void Append(const std::string& Host, const icmp::TRouteChange& Change);

private:
    std::string FFolder;
    cairn::TCairnTable FTable;
};

}  // namespace harrowmark::app
