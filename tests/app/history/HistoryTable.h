#pragma once
// A log table "harrowmark" of the application's eight columns in a folder,
// filled with generated outcomes, for the history page's tests and
// benchmark. Rows are appended through the engine's own cursor, on the
// folder's database of the default session, the one the history page reads
// through.

#include "db/engine/session/DataDirectory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace cairn {
class TCairnDatabase;
}

namespace harrowmark::app::testing {

struct THistoryRow {
    double Stamp;  // as the table stores it (HistoryStamp)
    std::string Host;
    std::string Status;
    std::int32_t MsRoundTripTime;
};

// Holds the default session's database of Folder (ending in '/') for the
// life of the object, and frees it after when nothing else uses it.
class THistoryTable {
public:
    explicit THistoryTable(const std::string& Folder);
    ~THistoryTable();

    // Creates the table with all eight columns but those left out, the host
    // column HostWidth characters wide, and appends Count rows made by Row(I).
    void Create(std::size_t Count, const std::function<THistoryRow(std::size_t)>& Row,
                const std::vector<std::string>& LeaveOut = {}, std::uint16_t HostWidth = 30);
    cairn::TDataDirectory& Directory();
    const std::string& Folder() const { return FFolder; }

private:
    std::string FFolder;
    cairn::TCairnDatabase* FDatabase;
};

// One ping a second from 2026-12-14 00:00 on; every 50th a timeout, every
// 7th of host "b.example" instead of "a.example"; times 20 to 29 ms with a
// slow hour from 06:00 on (120 ms).
THistoryRow GeneratedRow(std::size_t I);
double DayStart();  // 2026-12-14 00:00 as a table stamp

}  // namespace harrowmark::app::testing
