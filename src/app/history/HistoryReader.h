#pragma once
// Reads the outcomes of one host in a time range back from the log table
// "harrowmark" (columns Timestamp, Host, MsRoundTripTime and Status, found by
// name without regard to case, their places and widths as the table defines
// them) through a read-only table component of the default session, so the
// process has one engine and the session's settings hold; in slices, so a
// caller on the user-interface thread can read a million rows without
// freezing and draw what it has after each slice. Nothing is loaded beyond
// the rows asked for; rows of other hosts and times are passed over.
//
// A row whose Status is a reply's word (IsReplyStatusWord: "Echo", a
// probe's "TcpOpen", "UdpReply", "Http200") is a reply; every other status
// (timeouts, errors, the cut "Unreachabl", "TcpRefused", "Http503") is an
// outcome without one. Rows without a
// timestamp are passed over.
//
// Opening raises the engine's error (a missing table, a locked folder) and
// EHistoryError when a column is missing or Timestamp is no time stamp. Not
// thread-safe: the reader belongs to the thread of the default session.

#include "app/core/WindowStatistics.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace cairn {
class TCairnTable;
class TField;
}  // namespace cairn

namespace harrowmark::app {

class EHistoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Times as the table stores them: milliseconds since 0001-01-01 00:00 local
// time (TimeStampFromDateTime). Both ends belong to the range.
struct THistoryQuery {
    std::string Host;
    double From = 0;
    double To = 0;
};

struct THistoryPoint {
    double Stamp;  // as in THistoryQuery
    TOutcomeSample Outcome;
};

class THistoryReader {
public:
    // Folder: the table's folder, ending in '/'.
    THistoryReader(const std::string& Folder, const std::string& TableName, THistoryQuery Query);
    ~THistoryReader();
    THistoryReader(const THistoryReader&) = delete;
    THistoryReader& operator=(const THistoryReader&) = delete;

    // Reads up to Rows more rows of the table and appends those that match
    // to Into; false once the table's end was reached.
    bool ReadSlice(std::size_t Rows, std::vector<THistoryPoint>& Into);
    std::size_t RowsRead() const { return FRowsRead; }
    // The target address of the last matching row that names one (column
    // ToIPAddress, when the table has it); empty before.
    const std::string& Address() const { return FAddress; }

private:
    cairn::TField& Column(const char* Name) const;
    // The row the table stands on, when it matches.
    void Take(std::vector<THistoryPoint>& Into) const;
    static std::string CutToCharacters(const std::string& Text, std::size_t Characters);

    THistoryQuery FQuery;
    std::unique_ptr<cairn::TCairnTable> FTable;
    cairn::TField* FTimestamp = nullptr;  // fields of FTable, alive while it is open
    cairn::TField* FHost = nullptr;
    cairn::TField* FRoundTrip = nullptr;
    cairn::TField* FStatus = nullptr;
    cairn::TField* FToAddress = nullptr;  // none in tables made before it
    mutable std::string FAddress;
    std::size_t FRowsRead = 0;
    bool FDone = false;
};

// The log table's time stamp of a local date (proleptic Gregorian day
// number, 0001-01-01 is day 1) and time of day, and back.
inline constexpr double MsPerDay = 86400000.0;
inline double HistoryStamp(std::int32_t DayNumber, std::int32_t MsOfDay) { return DayNumber * MsPerDay + MsOfDay; }

}  // namespace harrowmark::app
