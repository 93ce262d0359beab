#pragma once
// Rows that writer processes append to the log table: every column of a row
// follows from its writer and its place in that writer's sequence, so a row
// mixed from two others, a lost row or a repeated one shows in a scan.

#include "db/components/CairnTable.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cairn::testing {

struct TWriterRow {
    std::int32_t Writer = 0;
    std::int32_t Sequence = 0;
};

// Built by appending: GCC 12 warns falsely on "text" + std::string here.
inline std::string WriterHost(TWriterRow Row)
{
    std::string Host("w");
    Host.append(std::to_string(Row.Writer)).append("-").append(std::to_string(Row.Sequence));
    return Host;
}

inline std::string WriterAddress(TWriterRow Row)
{
    std::string Address("10.");
    Address.append(std::to_string(Row.Writer % 256)).append(".");
    Address.append(std::to_string(Row.Sequence / 256 % 256)).append(".").append(std::to_string(Row.Sequence % 256));
    return Address;
}

inline std::int32_t WriterBytes(TWriterRow Row) { return Row.Sequence * 7 + Row.Writer; }

// One row appended and posted; a failed Post raises.
inline void AppendWriterRow(TCairnTable& Table, TWriterRow Row)
{
    Table.Insert();
    Table.FieldByName("Host").SetAsString(WriterHost(Row));
    Table.FieldByName("FromIpAddress").SetAsString(WriterAddress(Row));
    Table.FieldByName("MsRoundTripTime").SetAsInteger(Row.Writer);
    Table.FieldByName("BytesReceived").SetAsInteger(WriterBytes(Row));
    Table.FieldByName("Status").SetAsString(std::to_string(Row.Sequence));
    Table.Post();
}

// What one pass over the table found: the rows of each writer, and the
// first fault, empty when the rows were a sound prefix of every writer's.
struct TWriterScan {
    std::vector<std::int32_t> RowsOf;
    std::int64_t Rows = 0;
    std::string Fault;
};

// Reads every row from the first. The Ids run 1, 2, 3, ... without a hole;
// each row's columns agree with its host; each writer's rows come in its own
// order, from 0 without a gap.
inline TWriterScan ScanWriterRows(TCairnTable& Table, std::int32_t Writers)
{
    TWriterScan Scan;
    Scan.RowsOf.assign(static_cast<std::size_t>(Writers), 0);
    for (Table.First(); !Table.Eof() && Scan.Fault.empty(); Table.Next()) {
        const std::int32_t Id = Table.FieldByName("Id").AsInteger();
        const std::string Host = Table.FieldByName("Host").AsString();
        const std::string Where = "row " + std::to_string(Scan.Rows + 1) + " (Id " + std::to_string(Id) + ", " +
                                  Host + "): ";
        TWriterRow Row;
        if (std::sscanf(Host.c_str(), "w%d-%d", &Row.Writer, &Row.Sequence) != 2 || Row.Writer < 0 ||
            Row.Writer >= Writers || WriterHost(Row) != Host) {
            Scan.Fault = Where + "host is no writer's";
            break;
        }
        std::int32_t& Expected = Scan.RowsOf[static_cast<std::size_t>(Row.Writer)];
        if (Id != Scan.Rows + 1)
            Scan.Fault = Where + "Id out of order";
        else if (Row.Sequence != Expected)
            Scan.Fault = Where + "expected sequence " + std::to_string(Expected);
        else if (Table.FieldByName("FromIpAddress").AsString() != WriterAddress(Row) ||
                 Table.FieldByName("MsRoundTripTime").AsInteger() != Row.Writer ||
                 Table.FieldByName("BytesReceived").AsInteger() != WriterBytes(Row) ||
                 Table.FieldByName("Status").AsString() != std::to_string(Row.Sequence))
            Scan.Fault = Where + "columns of another row";
        ++Expected;
        ++Scan.Rows;
    }
    return Scan;
}

}  // namespace cairn::testing
