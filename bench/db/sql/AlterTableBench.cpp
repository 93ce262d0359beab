// ALTER TABLE ... ADD of one column with a default on the log table of N rows
// (CAIRN_BENCH_ROWS, 1,000,000 by default), beside SQLite's ALTER TABLE ...
// ADD COLUMN followed by the UPDATE that fills the column, on the same rows
// in the same run. Reports both times and their ratio (cairn / sqlite).

#include "db/engine/cursor/DataCursor.h"
#include "db/engine/session/DataSession.h"
#include "db/sql/cairnsq.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The column order fixes the field numbers FillCairn uses: Id is 1, Timestamp 2, Host 3,
// FromIpAddress 4, MsRoundTripTime 5 and BytesReceived 6. Moving a column means changing those
// numbers too.
const char* const CreateLog =
    "CREATE TABLE harrowmark (Id AUTOINC, \"Timestamp\" TIMESTAMP DEFAULT CURRENT_TIMESTAMP, Host VARCHAR(30), "
    "FromIpAddress VARCHAR(15), MsRoundTripTime INTEGER, BytesReceived INTEGER, PRIMARY KEY (\"RecordID\"))";
const char* const AlterLog = "ALTER TABLE harrowmark ADD Status VARCHAR(10) DEFAULT 'Echo' NOBACKUP";

long Rows()
{
    // atol yields 0 for text that does not start with a number, so such a setting runs the
    // benchmark on empty tables.
    const char* value = std::getenv("CAIRN_BENCH_ROWS");
    return value != nullptr ? std::atol(value) : 1000000;
}

void RunStatement(cairn::TDataDirectory& Directory, const std::string& Text)
{
    cairn::TQueryStatement statement(Directory);
    statement.PrepareStatement(Text, 1, 1);
    statement.ExecuteStatement();
}

// Fills the table through a cursor instead of SQL INSERTs, building each record in one reused
// buffer. The values match those of FillSqlite, so both engines alter equal rows.
void FillCairn(cairn::TDataDirectory& Directory, long Count)
{
    RunStatement(Directory, CreateLog);
    cairn::TDataCursor cursor(Directory);
    cursor.SetTableName("harrowmark");
    cursor.SetExclusive(true);
    cursor.OpenCursor();
    std::vector<std::uint8_t> row(cursor.RecordSize());
    const std::string host = "host.example.org", from = "192.0.2.17";
    for (long i = 0; i < Count; ++i) {
        // The buffer still holds the previous row, so it is reset before the fields are set.
        // Fields 1 and 2 get no value from this loop.
        cursor.InitRecord(row);
        cursor.RecordFormat().PutField(3, row, {reinterpret_cast<const std::uint8_t*>(host.data()), host.size()});
        cursor.RecordFormat().PutField(4, row, {reinterpret_cast<const std::uint8_t*>(from.data()), from.size()});
        // The round trip repeats every 500 rows: row 499 gets 499 and row 500 gets 0. PutField
        // receives the four bytes of the integer as they lie in memory.
        const std::int32_t rtt = static_cast<std::int32_t>(i % 500), bytes = 32;
        cursor.RecordFormat().PutField(5, row, {reinterpret_cast<const std::uint8_t*>(&rtt), 4});
        cursor.RecordFormat().PutField(6, row, {reinterpret_cast<const std::uint8_t*>(&bytes), 4});
        cursor.AppendRecord(row, false);
    }
    // Ends the exclusive use of the table before the ALTER statement runs on it.
    cursor.CloseCursor();
}

void Exec(sqlite3* Db, const std::string& Sql)
{
    char* error = nullptr;
    if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is memory allocated by SQLite, so it is copied before being freed and
        // thrown. It may be null, hence the fallback text.
        const std::string text = error != nullptr ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

void FillSqlite(sqlite3* Db, long Count)
{
    Exec(Db, "CREATE TABLE harrowmark (Id INTEGER PRIMARY KEY AUTOINCREMENT, \"Timestamp\" TEXT DEFAULT "
             "CURRENT_TIMESTAMP, Host VARCHAR(30), FromIpAddress VARCHAR(15), MsRoundTripTime INTEGER, "
             "BytesReceived INTEGER)");
    // One transaction around all inserts spares a commit per row. It has to be closed again below,
    // because AlterTableAddColumn issues its own BEGIN on this connection and SQLite does not nest
    // them.
    Exec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO harrowmark (Host, FromIpAddress, MsRoundTripTime, BytesReceived) "
                           "VALUES ('host.example.org', '192.0.2.17', ?, 32)",
                       -1, &insert, nullptr);
    for (long i = 0; i < Count; ++i) {
        sqlite3_bind_int(insert, 1, static_cast<int>(i % 500));
        sqlite3_step(insert);
        // A stepped statement must be reset before its parameter can be bound again.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(Db, "COMMIT");
}

double Seconds(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

void AlterTableAddColumn(benchmark::State& State)
{
    const long count = Rows();
    const fs::path root = fs::temp_directory_path() / ("cairn-alter-bench-" + std::to_string(::getpid()));
    for (auto _ : State) {
        State.PauseTiming();
        // Both CREATE TABLE statements need a place without an earlier table.
        fs::remove_all(root);
        fs::create_directories(root / "cairn");
        cairn::TDataEngine engine;
        engine.Initialize();
        auto& session = engine.StartDataSession<cairn::TDataSession>(engine);
        cairn::TDataDirectory& directory = session.OpenDataDirectory("bench", (root / "cairn").string() + "/", false);
        FillCairn(directory, count);
        sqlite3* db = nullptr;
        sqlite3_open((root / "sqlite.db").c_str(), &db);
        FillSqlite(db, count);
        State.ResumeTiming();

        const auto cairnStart = Clock::now();
        RunStatement(directory, AlterLog);
        const double cairnSeconds = Seconds(cairnStart);
        const auto sqliteStart = Clock::now();
        // ADD COLUMN without a default leaves the existing rows reading NULL, so the UPDATE does
        // the filling. Both share one transaction, and its COMMIT falls inside the measured time.
        Exec(db, "BEGIN");
        Exec(db, "ALTER TABLE harrowmark ADD COLUMN Status VARCHAR(10)");
        Exec(db, "UPDATE harrowmark SET Status = 'Echo'");
        Exec(db, "COMMIT");
        const double sqliteSeconds = Seconds(sqliteStart);
        sqlite3_close(db);

        // Under UseManualTime this value is the time the benchmark reports, so it covers the Cairn
        // statement alone; SQLite's time shows up only in the counters. A ratio of 2 means Cairn
        // took twice as long.
        State.SetIterationTime(cairnSeconds);
        State.counters["rows"] = static_cast<double>(count);
        State.counters["cairn_s"] = cairnSeconds;
        State.counters["sqlite_s"] = sqliteSeconds;
        State.counters["ratio"] = cairnSeconds / sqliteSeconds;
    }
    // The engine, session and directory are local to the loop body, so they are gone before their
    // folder is deleted.
    fs::remove_all(root);
}

BENCHMARK(AlterTableAddColumn)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
