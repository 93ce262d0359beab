#pragma once
// Where the controller writes one row per outcome: the log table "harrowmark".
// The desktop window and the terminal front-end hand the controller a
// TLogTable; until a table is open, rows are refused the way a closed table
// refuses them.

#include "db/components/cairntb.h"

#include <cstdint>
#include <string>
#include <utility>

namespace harrowmark::app {

// An error of the table layer as the application sees it (a closed table, a
// failed write) is the components' own; its message is the text shown in the
// error memo.
using cairn::EDatabaseError;

// The log table's files are damaged beyond what the engine mends by itself
// on opening; Hint tells the operator the way out.
class ETableDamaged : public EDatabaseError {
public:
    ETableDamaged(const std::string& Text, std::string Hint) : EDatabaseError(Text), FHint(std::move(Hint)) {}
    const std::string& Hint() const noexcept { return FHint; }

private:
    std::string FHint;
};

// One log row as the program fills it; Id, Timestamp and the record
// identifier are the table's to fill.
struct TLogRow {
    std::string Host;
    std::string Status;
    std::string FromIpAddress;
    std::string ToIpAddress;
    std::int32_t MsRoundTripTime = 0;
    std::int32_t BytesReceived = 0;
};

class TLogTable {
public:
    virtual ~TLogTable() = default;
    // Appends the row or raises an error (EDatabaseError or the table
    // layer's own) and writes nothing.
    virtual void AppendRow(const TLogRow& Row) = 0;
};

// The log table while it is not open: every row is refused.
class TClosedLogTable final : public TLogTable {
public:
    void AppendRow(const TLogRow&) override { throw EDatabaseError(cairn::SDataSetClosed); }
};

}  // namespace harrowmark::app
