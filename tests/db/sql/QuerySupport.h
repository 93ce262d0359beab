#pragma once
// A log table with known contents for query tests, the rows kept beside it
// in plain structs so the tests compute the expected answers themselves,
// and queries run into a sink that keeps each value as text.

#include "TableStatementSupport.h"

#include "db/sql/ResultSink.h"

#include <optional>

namespace cairn::test {

struct TLogRow {
    std::int32_t RecordID = 0;
    std::string Host;
    std::optional<std::int32_t> RoundTrip;
    std::int32_t Day = 0;  // day number
    std::int32_t Ms = 0;   // of the day
    std::string Status;
};

class TCollectingSink final : public TResultSink {
public:
    void Begin(const std::vector<TResultColumn>& Columns) override { FColumns = Columns; }
    bool Row(const std::vector<TSqlValue>& Values) override
    {
        std::vector<std::string> row;
        for (const TSqlValue& value : Values) row.push_back(value.IsNull() ? "<null>" : cairn::ValueText(value));
        FRows.push_back(std::move(row));
        return FStopAfter < 0 || static_cast<std::int64_t>(FRows.size()) < FStopAfter;
    }
    void End() override { FEnded = true; }

    std::vector<TResultColumn> FColumns;
    std::vector<std::vector<std::string>> FRows;
    std::int64_t FStopAfter = -1;
    bool FEnded = false;
};

class QueryTest : public TableStatementTest {
protected:
    static constexpr int RowCount = 600;

    void SetUp() override
    {
        TableStatementTest::SetUp();
        Run(CreateScript);
        Run(AlterScript);
    }

    // Row I: hosts h0..h4, every 13th round trip null, a timestamp 7 minutes
    // and I % 60 seconds after the last from 2026-01-01 00:00, every 9th a timeout.
    void Fill(int Count = RowCount)
    {
        auto cursor = Open();
        const auto field = [&](const char* Name) { return FieldNumber(*cursor, Name); };
        const std::uint16_t stamp = field("Timestamp"), host = field("Host"), rtt = field("MsRoundTripTime"),
                            status = field("Status");
        const std::int32_t firstDay = DayNumberFromDate({2026, 1, 1});
        std::vector<std::uint8_t> record(cursor->RecordSize());
        for (int i = 0; i < Count; ++i) {
            TLogRow row;
            row.RecordID = static_cast<std::int32_t>(FRows.size()) + 1;
            row.Host = "h" + std::to_string(i * 7 % 5);
            if (i % 13 != 0) row.RoundTrip = i * 37 % 500;
            const std::int64_t ms = static_cast<std::int64_t>(i) * 7 * 60000 + (i % 60) * 1000;
            row.Day = firstDay + static_cast<std::int32_t>(ms / MsPerDay);
            row.Ms = static_cast<std::int32_t>(ms % MsPerDay);
            row.Status = i % 9 == 0 ? "Timeout" : "Echo";
            cursor->InitRecord(record);
            std::uint8_t bytes[8];
            PutDouble(bytes, TimeStampFromStored({row.Day, row.Ms}));
            cursor->RecordFormat().PutField(stamp, record, bytes);
            PutText(*cursor, record, host, row.Host);
            if (row.RoundTrip) {
                PutI32(bytes, *row.RoundTrip);
                cursor->RecordFormat().PutField(rtt, record, {bytes, 4});
            }
            PutText(*cursor, record, status, row.Status);
            cursor->AppendRecord(record);
            FRows.push_back(row);
        }
    }

    static void PutText(TDataCursor& Cursor, std::vector<std::uint8_t>& Record, std::uint16_t Field, const std::string& Text)
    {
        Cursor.RecordFormat().PutField(Field, Record, {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()});
    }

    // The result of one statement as text, values as the query shows them.
    std::vector<std::vector<std::string>> Query(const std::string& Sql, TCollectingSink* Sink = nullptr)
    {
        TCollectingSink own;
        TCollectingSink& sink = Sink != nullptr ? *Sink : own;
        TQueryStatement statement(*FDirectory);
        statement.FResultSink = &sink;
        statement.PrepareStatement(Sql, 1, 1);
        statement.ExecuteStatement();
        EXPECT_EQ(statement.FRowsAffected, sink.FRows.size()) << Sql;
        return sink.FRows;
    }

    // The full message of the error running Sql raises.
    std::string QueryError(const std::string& Sql, std::uint16_t* Code = nullptr)
    {
        try {
            Query(Sql);
        } catch (const ECairnEngineError& error) {
            if (Code != nullptr) *Code = error.ErrorCode();
            return error.what();
        }
        return "no error";
    }

    static std::string StampText(const TLogRow& Row)
    {
        return DateTimeToText(DateTimeFromStored({Row.Day, Row.Ms}), true);
    }

    std::vector<TLogRow> FRows;
};

}  // namespace cairn::test
