#pragma once
// Changes that writer processes make to the log table, row by row: appends,
// modifications and deletions of their own rows (WriterRows.h's columns, the
// row's current value in Status and MsRoundTripTime). Each change is
// reported twice on standard output, before it starts and once its Post or
// Delete returned, so the test knows which change a kill cut off.

#include "WriterRows.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace cairn::testing {

enum class TChangeKind : std::int32_t { Append = 0,
                                        Modify = 1,
                                        Delete = 2 };

struct TChangeReport {
    std::int32_t Done = 0;  // 0: about to start, 1: returned
    TChangeKind Kind = TChangeKind::Append;
    std::int32_t Sequence = 0;
    std::int32_t Value = 0;
};

using TRowKey = std::pair<std::int32_t, std::int32_t>;  // writer, sequence

// The value of each row found, with the columns checked against its host and
// its Id; Fault names the first row that is not sound.
struct TChangedRows {
    std::map<TRowKey, std::int32_t> Values;
    std::map<std::int32_t, std::string> HostOfId;
    std::string Fault;
};

inline std::int32_t ChangeValue(TCairnTable& Table)
{
    return Table.FieldByName("MsRoundTripTime").AsInteger();
}

inline void SetChangedValue(TCairnTable& Table, std::int32_t Value)
{
    Table.FieldByName("MsRoundTripTime").SetAsInteger(Value);
    Table.FieldByName("Status").SetAsString(std::to_string(Value));
}

inline void AppendChangedRow(TCairnTable& Table, TWriterRow Row, std::int32_t Value)
{
    Table.Insert();
    Table.FieldByName("Host").SetAsString(WriterHost(Row));
    Table.FieldByName("FromIpAddress").SetAsString(WriterAddress(Row));
    Table.FieldByName("BytesReceived").SetAsInteger(WriterBytes(Row));
    SetChangedValue(Table, Value);
    Table.Post();
}

// Stands on the row of `Host`; false when there is none.
inline bool FindHost(TCairnTable& Table, const std::string& Host)
{
    for (Table.First(); !Table.Eof(); Table.Next())
        if (Table.FieldByName("Host").AsString() == Host)
            return true;
    return false;
}

inline TChangedRows ScanChangedRows(TCairnTable& Table)
{
    TChangedRows Found;
    for (Table.First(); !Table.Eof() && Found.Fault.empty(); Table.Next()) {
        const std::int32_t Id = Table.FieldByName("Id").AsInteger();
        const std::string Host = Table.FieldByName("Host").AsString();
        const std::string Where = "row Id " + std::to_string(Id) + " (" + Host + "): ";
        TWriterRow Row;
        if (std::sscanf(Host.c_str(), "w%d-%d", &Row.Writer, &Row.Sequence) != 2 || WriterHost(Row) != Host)
            Found.Fault = Where + "host is no writer's";
        else if (Table.FieldByName("FromIpAddress").AsString() != WriterAddress(Row) ||
                 Table.FieldByName("BytesReceived").AsInteger() != WriterBytes(Row) ||
                 Table.FieldByName("Status").AsString() != std::to_string(ChangeValue(Table)))
            Found.Fault = Where + "columns of another row";
        else if (!Found.HostOfId.emplace(Id, Host).second)
            Found.Fault = Where + "Id twice";
        else if (!Found.Values.emplace(TRowKey{Row.Writer, Row.Sequence}, ChangeValue(Table)).second)
            Found.Fault = Where + "host twice";
    }
    return Found;
}

// The changes `Writer` makes, one after another: an append of the next
// sequence number first and then half the time, else a modification or
// deletion of one of its live rows.
class TChangePlan {
public:
    TChangePlan(std::int32_t Writer, std::uint32_t Seed, std::int32_t NextSequence, std::vector<std::int32_t> Live)
        : FWriter(Writer), FRandom(Seed), FNext(NextSequence), FLive(std::move(Live))
    {
    }

    TChangeReport Next()
    {
        TChangeReport Change;
        Change.Value = std::uniform_int_distribution<std::int32_t>(1, 1 << 30)(FRandom);
        const int Pick = std::uniform_int_distribution<int>(0, 3)(FRandom);
        if (FLive.empty() || Pick < 2 || FFirst) {
            FFirst = false;
            Change.Kind = TChangeKind::Append;
            Change.Sequence = FNext++;
            FLive.push_back(Change.Sequence);
            return Change;
        }
        const auto At = std::uniform_int_distribution<std::size_t>(0, FLive.size() - 1)(FRandom);
        Change.Sequence = FLive[At];
        Change.Kind = Pick == 2 ? TChangeKind::Modify : TChangeKind::Delete;
        if (Change.Kind == TChangeKind::Delete)
            FLive.erase(FLive.begin() + static_cast<std::ptrdiff_t>(At));
        return Change;
    }
    std::int32_t Writer() const { return FWriter; }

private:
    std::int32_t FWriter;
    std::mt19937 FRandom;
    std::int32_t FNext;
    std::vector<std::int32_t> FLive;
    bool FFirst = true;
};

// Makes one planned change on the table.
inline void MakeChange(TCairnTable& Table, std::int32_t Writer, const TChangeReport& Change)
{
    const TWriterRow Row{Writer, Change.Sequence};
    if (Change.Kind == TChangeKind::Append) {
        AppendChangedRow(Table, Row, Change.Value);
        return;
    }
    if (!FindHost(Table, WriterHost(Row)))
        throw std::runtime_error("no row " + WriterHost(Row));
    if (Change.Kind == TChangeKind::Delete) {
        Table.Delete();
        return;
    }
    Table.Edit();
    SetChangedValue(Table, Change.Value);
    Table.Post();
}

}  // namespace cairn::testing
