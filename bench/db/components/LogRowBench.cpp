// One log row as the monitor writes it for each outcome: through the table
// component (Insert, four AsString, two AsInteger, Post) into the shared log
// table, and, for scale, SQLite inserting the same row in a transaction of
// its own (WAL, synchronous=OFF). The run ends with the ratio of the two.

#include "BenchLogTable.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace cairn;

// Times one posted row per iteration. The folder, the table's creation and its opening stay
// outside the loop, so the figure covers only Insert, the field assignments and Post.
void LogRowThroughTheTableComponent(benchmark::State& State)
{
    // Declared before Table because locals are destroyed in reverse order: the table object goes
    // first, and only then is its folder removed.
    TBenchFolder Folder;
    CreateLogTable(Folder.Path);
    TCairnTable Table;
    Table.SetDatabaseName(Folder.Path);
    Table.SetTableName("harrowmark");
    Table.Open();
    for (auto _ : State) {
        Table.Insert();
        Table.FieldByName("Host").SetAsString("192.0.2.7");
        Table.FieldByName("Status").SetAsString("Echo");
        Table.FieldByName("FromIpAddress").SetAsString("192.0.2.7");
        Table.FieldByName("ToIpAddress").SetAsString("198.51.100.4");
        Table.FieldByName("MsRoundTripTime").SetAsInteger(23);
        Table.FieldByName("BytesReceived").SetAsInteger(32);
        Table.Post();
    }
    State.SetItemsProcessed(State.iterations());
}

// SQLITE_DONE passes as well as SQLITE_OK because sqlite3_step returns it for a finished INSERT.
// The text of the exception is the last error of the connection.
void Check(int Result, sqlite3* Db)
{
    if (Result != SQLITE_OK && Result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(Db));
}

void LogRowIntoSQLite(benchmark::State& State)
{
    TBenchFolder Folder;
    sqlite3* Db = nullptr;
    Check(sqlite3_open((Folder.Path + "harrowmark.db").c_str(), &Db), Db);
    Check(sqlite3_exec(Db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                       "CREATE TABLE harrowmark (Id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " Timestamp TEXT DEFAULT CURRENT_TIMESTAMP, Host VARCHAR(30), FromIpAddress VARCHAR(15),"
                       " MsRoundTripTime INTEGER, BytesReceived INTEGER, Status VARCHAR(10), ToIPAddress VARCHAR(15))",
                       nullptr, nullptr, nullptr),
          Db);
    sqlite3_stmt* Insert = nullptr;
    // Prepared once and bound again for each row, so parsing the SQL is not part of the time per
    // row.
    Check(sqlite3_prepare_v2(Db,
                             "INSERT INTO harrowmark (Host, Status, FromIpAddress, ToIPAddress, MsRoundTripTime,"
                             " BytesReceived) VALUES (?, ?, ?, ?, ?, ?)",
                             -1, &Insert, nullptr),
          Db);
    for (auto _ : State) {
        // The explicit BEGIN and COMMIT give each row a transaction of its own, and both are part
        // of the measured time.
        Check(sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr), Db);
        // SQLITE_STATIC lets SQLite use the text without copying it, which string literals allow
        // because they outlive the statement.
        sqlite3_bind_text(Insert, 1, "192.0.2.7", -1, SQLITE_STATIC);
        sqlite3_bind_text(Insert, 2, "Echo", -1, SQLITE_STATIC);
        sqlite3_bind_text(Insert, 3, "192.0.2.7", -1, SQLITE_STATIC);
        sqlite3_bind_text(Insert, 4, "198.51.100.4", -1, SQLITE_STATIC);
        sqlite3_bind_int(Insert, 5, 23);
        sqlite3_bind_int(Insert, 6, 32);
        Check(sqlite3_step(Insert), Db);
        // A stepped statement has to be reset before it takes new values; without this the binds
        // of the next iteration would be refused.
        sqlite3_reset(Insert);
        Check(sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr), Db);
    }
    // The statement goes before the connection, since sqlite3_close refuses to close while a
    // prepared statement remains.
    sqlite3_finalize(Insert);
    sqlite3_close(Db);
    State.SetItemsProcessed(State.iterations());
}

BENCHMARK(LogRowThroughTheTableComponent)->MinTime(1.0);
BENCHMARK(LogRowIntoSQLite)->MinTime(1.0);

// Keeps each benchmark's time per row so the ratio can be printed.
class TRatioReporter final : public benchmark::ConsoleReporter {
public:
    // Prints the runs as usual, then files their times under the bare function name, without
    // suffixes such as the minimum time, so main can look them up. A later run of the same
    // function replaces the earlier one.
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& Each : Runs)
            Times[Each.run_name.function_name] = {Each.GetAdjustedRealTime(), Each.GetAdjustedCPUTime()};
    }
    // Real time first, CPU time second, per iteration. Both benchmarks use the same time unit, so
    // it cancels in the ratio.
    std::map<std::string, std::pair<double, double>> Times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const auto Ours = Reporter.Times.find("LogRowThroughTheTableComponent");
    const auto Theirs = Reporter.Times.find("LogRowIntoSQLite");
    // A command-line filter can leave one of the two out, and then no ratio is printed; the checks
    // above zero protect the divisions. With 12 us for the table component and 8 us for SQLite the
    // ratio is 1.50, so below 1 the table component is the faster.
    if (Ours != Reporter.Times.end() && Theirs != Reporter.Times.end() && Theirs->second.first > 0 &&
        Theirs->second.second > 0) {
        std::printf("ratio of time per row, table component / SQLite: %.2f real, %.2f CPU\n",
                    Ours->second.first / Theirs->second.first, Ours->second.second / Theirs->second.second);
    }
    benchmark::Shutdown();
    return 0;
}
