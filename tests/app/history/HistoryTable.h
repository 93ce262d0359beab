#pragma once
// A log table "harrowmark" of the application's eight columns in a folder,
// filled with generated outcomes, for the history page's tests and
// benchmark. Rows are appended through the engine's own cursor.

#include "db/engine/core/DataEngine.h"
#include "db/engine/session/DataDirectory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace harrowmark::app::testing {

struct THistoryRow {
    double Stamp;  // as the table stores it (HistoryStamp)
    std::string Host;
    std::string Status;
    std::int32_t MsRoundTripTime;
};

// Opens the engine on Folder (ending in '/') for the life of the object.
class THistoryTable {
public:
    explicit THistoryTable(const std::string& Folder);
    ~THistoryTable();

    // Creates the table with Columns (default: all eight) and appends Count
    // rows made by Row(I).
    void Create(std::size_t Count, const std::function<THistoryRow(std::size_t)>& Row,
                const std::vector<std::string>& LeaveOut = {});
    cairn::TDataDirectory& Directory() { return *FDirectory; }

private:
    std::unique_ptr<cairn::TDataEngine> FEngine;
    cairn::TDataDirectory* FDirectory = nullptr;
};

// One ping a second from 2026-12-14 00:00 on; every 50th a timeout, every
// 7th of host "b.example" instead of "a.example"; times 20 to 29 ms with a
// slow hour from 06:00 on (120 ms).
THistoryRow GeneratedRow(std::size_t I);
double DayStart();  // 2026-12-14 00:00 as a table stamp

}  // namespace harrowmark::app::testing
