// The log table as the monitor uses it, beside the comparison library doing
// the same work in the same run:
//  - single-row appends into a shared table, each one taking the write lock,
//    inserting and flushing (there: one row per transaction, write-ahead log,
//    no synchronous writes);
//  - a full forward scan of 1,000,000 rows (there: a SELECT of all rows).
// Each benchmark reports both rates and their ratio (Cairn / the other).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

namespace cairn {
namespace {

// Times the same log rows through the engine's cursor and through SQLite, one side after the
// other, and hands both times to Report. Each benchmark pass builds a fresh TBenchFolder with a
// TCairnLog and a TSqliteLog in it, so neither side meets rows of an earlier pass. The folder is
// declared first and therefore destroyed last, after the cursors and databases that use it. Both
// Append functions derive host and round trip from the row number alone, so the two sides store
// equal values in those columns.
constexpr int AppendRows = 20000;
constexpr int ScanRows = 1000000;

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
        definition.Fields = test::LogTableFields();
        // Creation returns an open table. Closing it at once leaves Open to choose exclusive or
        // shared access for itself.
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

    // Row is a scratch buffer of RecordSize() bytes that the caller reuses. Number 357 gives the
    // host "host7.example" (357 % 50) and the round trip 57 (357 % 300).
    static void Append(TDataCursor& Cursor, std::vector<std::uint8_t>& Row, int Number)
    {
        // Has to come before the PutField calls, since it prepares the whole row and the buffer
        // still holds the previous one.
        Cursor.InitRecord(Row);
        const std::string host = "host" + std::to_string(Number % 50) + ".example";
        Cursor.RecordFormat().PutField(3, Row, {reinterpret_cast<const std::uint8_t*>(host.data()), host.size()});
        const std::int32_t roundTrip = Number % 300;
        std::uint8_t bytes[4];
        std::memcpy(bytes, &roundTrip, 4);
        Cursor.RecordFormat().PutField(5, Row, bytes);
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
        Exec("CREATE TABLE log (Id INTEGER PRIMARY KEY, Timestamp REAL, Host TEXT, FromIpAddress TEXT,"
             " MsRoundTripTime INTEGER, BytesReceived INTEGER)");
        // Prepared after CREATE TABLE because SQLite resolves table and column names while
        // preparing. Id is left out, so SQLite assigns it, and the two columns not named stay
        // NULL.
        sqlite3_prepare_v2(FDb, "INSERT INTO log (Timestamp, Host, MsRoundTripTime) VALUES (julianday('now'), ?, ?)",
                           -1, &FInsert, nullptr);
    }
    ~TSqliteLog()
    {
        // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while a prepared
        // statement is still open.
        sqlite3_finalize(FInsert);
        sqlite3_close(FDb);
    }

    void Exec(const char* Sql) { sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr); }

    // Without an open transaction each insert is a transaction of its own.
    void Append(int Number)
    {
        const std::string host = "host" + std::to_string(Number % 50) + ".example";
        // SQLITE_TRANSIENT makes SQLite copy the text, so the local string may die after the call.
        // Parameters count from 1.
        sqlite3_bind_text(FInsert, 1, host.c_str(), static_cast<int>(host.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(FInsert, 2, Number % 300);
        if (sqlite3_step(FInsert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(FDb));
        // A stepped statement takes no new bindings until it is reset.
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

// The ratio divides times, which equals dividing the rates the other way round. With 20000 rows in
// 2 s against 4 s the rates are 10000 and 5000 and the ratio is 2.
void Report(benchmark::State& State, int Rows, double CairnSeconds, double OtherSeconds)
{
    State.counters["cairn_rows_per_s"] = Rows / CairnSeconds;
    State.counters["sqlite_rows_per_s"] = Rows / OtherSeconds;
    State.counters["ratio"] = OtherSeconds / CairnSeconds;
}

void BM_SharedTableAppends(benchmark::State& State)
{
    for (auto _ : State) {
        TBenchFolder folder;
        TCairnLog cairn(folder.Path());
        auto cursor = cairn.Open(false);
        std::vector<std::uint8_t> row(cursor->RecordSize());
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < AppendRows; ++i)
            TCairnLog::Append(*cursor, row, i);
        // Taken before the SQLite database is created, so its setup counts for neither side.
        const double cairnSeconds = Seconds(start);
        TSqliteLog other(folder.Path());
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < AppendRows; ++i)
            other.Append(i);
        Report(State, AppendRows, cairnSeconds, Seconds(start));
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
        // One transaction around the fill spares a commit per row. The fill is outside both
        // measured spans.
        other.Exec("BEGIN");
        for (int i = 0; i < ScanRows; ++i)
            other.Append(i);
        other.Exec("COMMIT");

        // The exclusive writer was destroyed at the end of its block, so the table can now be
        // opened shared.
        auto reader = cairn.Open(false);
        std::vector<std::uint8_t> row(reader->RecordSize());
        auto start = std::chrono::steady_clock::now();
        int rows = 0;
        reader->SetToBegin();
        // Any result other than ReadOK ends the loop, a failure as well as the end of the table.
        // The row count check below tells a short scan from a full one.
        while (reader->GetNextRecord(row) == ReadOK)
            ++rows;
        const double cairnSeconds = Seconds(start);
        start = std::chrono::steady_clock::now();
        const int otherRows = other.ScanAll();
        Report(State, rows, cairnSeconds, Seconds(start));
        if (rows != ScanRows || otherRows != ScanRows)
            State.SkipWithError("a scan missed rows");
    }
}

// The library's own time for a pass includes folder and table setup, so the rates to read are the
// counters set by Report.
BENCHMARK(BM_SharedTableAppends)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardScan)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cairn
