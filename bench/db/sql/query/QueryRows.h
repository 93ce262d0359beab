#pragma once
// The rows of the query benchmark's log table, the same for both engines,
// and the queries run on them, written for each engine's dialect.
//
// Row I (from 0) of N: a timestamp spread evenly over 2024-03-01 to
// 2024-03-03, one of 50 hosts, a round trip of I * 37 % 1000 ms, and every
// 17th row a timeout.

#include <cstdint>
#include <string>

namespace cairn::bench {

struct TQueryRow {
    std::int32_t Day = 0;  // day number of the timestamp
    std::int32_t Ms = 0;   // of the day
    std::string Iso;       // the timestamp as SQLite keeps it, 'YYYY-MM-DD HH:MM:SS.mmm'
    std::string Host;
    std::int32_t RoundTrip = 0;
    const char* Status = "Echo";
};

TQueryRow MakeQueryRow(std::int64_t I, std::int64_t Rows);

struct TBenchQuery {
    const char* Name;
    const char* Cairn;
    const char* Sqlite;
};

// "average round trip per host on 2024-03-02" and "every timeout after 22:00".
extern const TBenchQuery BenchQueries[2];

// Builds both tables under Folder (cairn/ and sqlite.db) unless they are there with Rows rows.
void BuildQueryTables(const std::string& Folder, std::int64_t Rows);

}  // namespace cairn::bench
