// The log table as the monitor uses it, beside the comparison library doing
// the same work in the same run:
//  - single-row appends into a shared table, each one taking the write lock,
//    inserting and flushing (there: one row per transaction, write-ahead log,
//    no synchronous writes);
//  - a full forward scan of 1,000,000 rows (there: a SELECT of all rows).
// Both tables have the log table's eight columns (there: an AUTOINCREMENT
// key) and get the same values. The two sides take turns over Rounds rounds;
// each benchmark prints the ratio of the rates (Cairn / the other) of every
// round as min/median/max.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "db/engine/core/DataEngine.h"
#include "db/engine/cursor/DataCursor.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/table/DirectoryTables.h"
#include "RoundRatios.h"

namespace cairn {
namespace {

constexpr int Rounds = 5;
constexpr int AppendRows = 10000;  // per round
constexpr int ScanRows = 1000000;

// The row's values, the same on both sides.
std::string HostOf(int Number)
{
    return "host" + std::to_string(Number % 50) + ".example";
}
constexpr const char* FromAddress = "192.0.2.7";
constexpr const char* Status = "Echo";
constexpr const char* ToAddress = "198.51.100.4";

double Seconds(const std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Owns a directory named after the process id, which keeps two benchmark processes apart. Within
// one process the path is the same for each instance, so two must not be alive together: the
// second constructor would delete the first one's files.
class TBenchFolder {
public:
    TBenchFolder()
    {
        FPath = std::filesystem::temp_directory_path() / ("cairn_cursor_bench_" + std::to_string(::getpid()));
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TBenchFolder() { std::filesystem::remove_all(FPath); }
    // The trailing slash matters, because TSqliteLog appends the bare file name to this string.
    std::string Path() const { return FPath.string() + "/"; }

private:
    std::filesystem::path FPath;
};

// One engine, session and folder holding the log table.
class TCairnLog {
public:
    explicit TCairnLog(const std::string& Folder)
    {
        FEngine.Initialize();
        FDirectory = &FEngine.StartDataSession<TDataSession>(FEngine).OpenDataDirectory("bench", Folder, false);
        TTableDefinition definition;
        definition.Fields = test::LogTableFields(true);
        CloseDataTable(*FDirectory, CreateDataTable(*FDirectory, "log", false, definition), false);
    }

    // Name and access mode are set before OpenCursor, which acts on them. The cursor is built on
    // this object's directory, so callers declare it after the TCairnLog and it is destroyed
    // first.
    std::unique_ptr<TDataCursor> Open(bool Exclusive)
    {
        auto cursor = std::make_unique<TDataCursor>(*FDirectory);
        cursor->SetTableName("log");
        cursor->SetExclusive(Exclusive);
        cursor->OpenCursor();
        return cursor;
    }

    static void Append(TDataCursor& Cursor, std::vector<std::uint8_t>& Row, int Number)
    {
        Cursor.InitRecord(Row);
        const auto text = [&](std::uint16_t Field, const std::string& Value) {
            Cursor.RecordFormat().PutField(Field, Row,
                                           {reinterpret_cast<const std::uint8_t*>(Value.data()), Value.size()});
        };
        const auto integer = [&](std::uint16_t Field, std::int32_t Value) {
            std::uint8_t bytes[4];
            std::memcpy(bytes, &Value, 4);
            Cursor.RecordFormat().PutField(Field, Row, bytes);
        };
        text(3, HostOf(Number));
        text(4, FromAddress);
        integer(5, Number % 300);
        integer(6, 32);
        text(7, Status);
        text(8, ToAddress);
        Cursor.AppendRecord(Row);
    }

private:
    TDataEngine FEngine;
    TDataDirectory* FDirectory = nullptr;
};

class TSqliteLog {
public:
    explicit TSqliteLog(const std::string& Folder)
    {
        if (sqlite3_open((Folder + "log.db").c_str(), &FDb) != SQLITE_OK)
            throw std::runtime_error("cannot open the comparison database");
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=OFF");
        Exec("CREATE TABLE log (Id INTEGER PRIMARY KEY AUTOINCREMENT, Timestamp REAL, Host VARCHAR(30),"
             " FromIpAddress VARCHAR(15), MsRoundTripTime INTEGER, BytesReceived INTEGER, Status VARCHAR(10),"
             " ToIPAddress VARCHAR(15))");
        sqlite3_prepare_v2(FDb,
                           "INSERT INTO log (Timestamp, Host, FromIpAddress, MsRoundTripTime, BytesReceived, Status,"
                           " ToIPAddress) VALUES (julianday('now'), ?, ?, ?, ?, ?, ?)",
                           -1, &FInsert, nullptr);
    }
    ~TSqliteLog()
    {
        sqlite3_finalize(FInsert);
        sqlite3_close(FDb);
    }

    void Exec(const char* Sql) { sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr); }

    // Without an open transaction each insert is a transaction of its own.
    void Append(int Number)
    {
        const std::string host = HostOf(Number);
        sqlite3_bind_text(FInsert, 1, host.c_str(), static_cast<int>(host.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(FInsert, 2, FromAddress, -1, SQLITE_STATIC);
        sqlite3_bind_int(FInsert, 3, Number % 300);
        sqlite3_bind_int(FInsert, 4, 32);
        sqlite3_bind_text(FInsert, 5, Status, -1, SQLITE_STATIC);
        sqlite3_bind_text(FInsert, 6, ToAddress, -1, SQLITE_STATIC);
        if (sqlite3_step(FInsert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(FDb));
        sqlite3_reset(FInsert);
    }

    int ScanAll()
    {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(FDb, "SELECT * FROM log", -1, &select, nullptr);
        int rows = 0;
        std::int64_t sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Result columns count from 0, so 4 is MsRoundTripTime and 2 is Host. Reading them
            // makes the scan fetch values and not just count rows.
            sum += sqlite3_column_int(select, 4) + sqlite3_column_bytes(select, 2);
            ++rows;
        }
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(sum);
        return rows;
    }

private:
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FInsert = nullptr;
};

// Runs Cairn's and the other's work of one round in turns (who goes first
// alternates) and adds the ratio of the rates, Cairn / the other. The
// fastest round of each side is kept, to tell which side moved.
struct TFastest {
    double Cairn = 1e300;
    double Other = 1e300;
    void Report(benchmark::State& State) const
    {
        State.counters["CairnBestMs"] = Cairn * 1e3;
        State.counters["OtherBestMs"] = Other * 1e3;
    }
};

template <typename TCairnWork, typename TOtherWork>
void Round(int Number, TRoundRatios& Ratios, TFastest& Fastest, TCairnWork Cairn, TOtherWork Other)
{
    double cairnSeconds = 0;
    double otherSeconds = 0;
    const auto timeCairn = [&] {
        const auto start = std::chrono::steady_clock::now();
        Cairn();
        cairnSeconds = Seconds(start);
    };
    const auto timeOther = [&] {
        const auto start = std::chrono::steady_clock::now();
        Other();
        otherSeconds = Seconds(start);
    };
    if (Number % 2 == 0) {
        timeCairn();
        timeOther();
    } else {
        timeOther();
        timeCairn();
    }
    Ratios.Add(otherSeconds / cairnSeconds);
    Fastest.Cairn = std::min(Fastest.Cairn, cairnSeconds);
    Fastest.Other = std::min(Fastest.Other, otherSeconds);
}

void BM_SharedTableAppends(benchmark::State& State)
{
    for (auto _ : State) {
        TBenchFolder folder;
        TCairnLog cairn(folder.Path());
        auto cursor = cairn.Open(false);
        std::vector<std::uint8_t> row(cursor->RecordSize());
        TSqliteLog other(folder.Path());
        TRoundRatios ratios;
        TFastest fastest;
        int next = 0;
        for (int round = 0; round < Rounds; ++round) {
            const int first = next;
            Round(
                round, ratios, fastest,
                [&] {
                    for (int i = first; i < first + AppendRows; ++i)
                        TCairnLog::Append(*cursor, row, i);
                },
                [&] {
                    for (int i = first; i < first + AppendRows; ++i)
                        other.Append(i);
                });
            next += AppendRows;
        }
        fastest.Report(State);
        ratios.Report(State, "single-row appends, rows/s cairn / sqlite");
    }
}

void BM_ForwardScan(benchmark::State& State)
{
    for (auto _ : State) {
        TBenchFolder folder;
        TCairnLog cairn(folder.Path());
        {
            // Filled by one exclusive writer; its writes wait for the close.
            auto writer = cairn.Open(true);
            std::vector<std::uint8_t> row(writer->RecordSize());
            for (int i = 0; i < ScanRows; ++i)
                TCairnLog::Append(*writer, row, i);
        }
        TSqliteLog other(folder.Path());
        other.Exec("BEGIN");
        for (int i = 0; i < ScanRows; ++i)
            other.Append(i);
        other.Exec("COMMIT");

        auto reader = cairn.Open(false);
        std::vector<std::uint8_t> row(reader->RecordSize());
        TRoundRatios ratios;
        TFastest fastest;
        for (int round = 0; round < Rounds; ++round) {
            int rows = 0;
            int otherRows = 0;
            Round(
                round, ratios, fastest,
                [&] {
                    reader->SetToBegin();
                    while (reader->GetNextRecord(row) == ReadOK)
                        ++rows;
                },
                [&] { otherRows = other.ScanAll(); });
            if (rows != ScanRows || otherRows != ScanRows)
                State.SkipWithError("a scan missed rows");
        }
        fastest.Report(State);
        ratios.Report(State, "forward scan of 1,000,000 rows, rows/s cairn / sqlite");
    }
}

// The library's own time for a pass includes folder and table setup, so the rates to read are the
// counters set by Report.
BENCHMARK(BM_SharedTableAppends)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardScan)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cairn
