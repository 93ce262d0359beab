// One log row as the monitor writes it for each outcome: through the table
// component (Insert, four AsString, two AsInteger, Post) into the shared log
// table, and, for scale, SQLite inserting the same row into a table of the
// same eight columns (an AUTOINCREMENT key) in a transaction of its own (WAL,
// synchronous=OFF). Each side alone gives the time per row; the two then take
// turns over five rounds, and the run ends with the ratio of their time per
// row (table component / SQLite) in each round as min/median/max.

#include "BenchLogTable.h"
#include "RoundRatios.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace cairn;

constexpr int Rounds = 5;
constexpr int RoundRows = 20000;

class TComponentLog {
public:
    TComponentLog()
    {
        CreateLogTable(FFolder.Path);
        FTable.SetDatabaseName(FFolder.Path);
        FTable.SetTableName("harrowmark");
        FTable.Open();
    }

    void LogRow()
    {
        FTable.Insert();
        FTable.FieldByName("Host").SetAsString("192.0.2.7");
        FTable.FieldByName("Status").SetAsString("Echo");
        FTable.FieldByName("FromIpAddress").SetAsString("192.0.2.7");
        FTable.FieldByName("ToIpAddress").SetAsString("198.51.100.4");
        FTable.FieldByName("MsRoundTripTime").SetAsInteger(23);
        FTable.FieldByName("BytesReceived").SetAsInteger(32);
        FTable.Post();
    }

private:
    TBenchFolder FFolder;
    TCairnTable FTable;
};

// SQLITE_DONE passes as well as SQLITE_OK because sqlite3_step returns it for a finished INSERT.
// The text of the exception is the last error of the connection.
void Check(int Result, sqlite3* Db)
{
    if (Result != SQLITE_OK && Result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(Db));
}

class TSqliteLog {
public:
    TSqliteLog()
    {
        Check(sqlite3_open((FFolder.Path + "harrowmark.db").c_str(), &FDb), FDb);
        Check(sqlite3_exec(FDb,
                           "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                           "CREATE TABLE harrowmark (Id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " Timestamp TEXT DEFAULT CURRENT_TIMESTAMP, Host VARCHAR(30), FromIpAddress VARCHAR(15),"
                           " MsRoundTripTime INTEGER, BytesReceived INTEGER, Status VARCHAR(10),"
                           " ToIPAddress VARCHAR(15))",
                           nullptr, nullptr, nullptr),
              FDb);
        Check(sqlite3_prepare_v2(FDb,
                                 "INSERT INTO harrowmark (Host, Status, FromIpAddress, ToIPAddress, MsRoundTripTime,"
                                 " BytesReceived) VALUES (?, ?, ?, ?, ?, ?)",
                                 -1, &FInsert, nullptr),
              FDb);
    }
    ~TSqliteLog()
    {
        sqlite3_finalize(FInsert);
        sqlite3_close(FDb);
    }

    void LogRow()
    {
        Check(sqlite3_exec(FDb, "BEGIN", nullptr, nullptr, nullptr), FDb);
        sqlite3_bind_text(FInsert, 1, "192.0.2.7", -1, SQLITE_STATIC);
        sqlite3_bind_text(FInsert, 2, "Echo", -1, SQLITE_STATIC);
        sqlite3_bind_text(FInsert, 3, "192.0.2.7", -1, SQLITE_STATIC);
        sqlite3_bind_text(FInsert, 4, "198.51.100.4", -1, SQLITE_STATIC);
        sqlite3_bind_int(FInsert, 5, 23);
        sqlite3_bind_int(FInsert, 6, 32);
        Check(sqlite3_step(FInsert), FDb);
        sqlite3_reset(FInsert);
        Check(sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr), FDb);
    }

private:
    TBenchFolder FFolder;
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FInsert = nullptr;
};

void LogRowThroughTheTableComponent(benchmark::State& State)
{
    TComponentLog Log;
    for (auto _ : State)
        Log.LogRow();
    State.SetItemsProcessed(State.iterations());
}

void LogRowIntoSQLite(benchmark::State& State)
{
    TSqliteLog Log;
    for (auto _ : State)
        Log.LogRow();
    State.SetItemsProcessed(State.iterations());
}

template <typename TLog>
double SecondsFor(TLog& Log)
{
    const auto Start = std::chrono::steady_clock::now();
    for (int Row = 0; Row < RoundRows; ++Row)
        Log.LogRow();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void LogRowInTurns(benchmark::State& State)
{
    for (auto _ : State) {
        TComponentLog Ours;
        TSqliteLog Theirs;
        TRoundRatios Ratios;
        for (int Round = 0; Round < Rounds; ++Round) {
            double OurSeconds = 0;
            double TheirSeconds = 0;
            if (Round % 2 == 0) {
                OurSeconds = SecondsFor(Ours);
                TheirSeconds = SecondsFor(Theirs);
            } else {
                TheirSeconds = SecondsFor(Theirs);
                OurSeconds = SecondsFor(Ours);
            }
            Ratios.Add(OurSeconds / TheirSeconds);
        }
        Ratios.Report(State, "time per row, table component / SQLite");
    }
}

BENCHMARK(LogRowThroughTheTableComponent)->MinTime(1.0);
BENCHMARK(LogRowIntoSQLite)->MinTime(1.0);
BENCHMARK(LogRowInTurns)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
