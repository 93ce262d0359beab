// cairn-check on the application's log table at 100,000, 1,000,000 and
// 4,000,000 rows beside SQLite's PRAGMA integrity_check on the same rows,
// and cairn-check --repair of the table with its index file deleted (its
// ratio is to the same integrity check, run beside it). Each
// check runs as a process of its own: the time is its wall time, and the
// counter MaxRssMiB its peak resident memory (from wait4). The tables are
// built once under /tmp/cairn-check-bench and kept for later runs.

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/engine/BenchTable.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/data/LogTableFile.h"
#include "db/engine/index/IndexFile.h"

namespace {

using namespace cairn;
namespace fs = std::filesystem;

struct TChild {
    double Seconds = 0;
    double CpuSeconds = 0;  // user and system: the wall time of a loaded machine says little
    double MaxRssMiB = 0;
    int Status = -1;
};

TChild RunChild(const std::vector<std::string>& Arguments)
{
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        std::vector<char*> Argv;
        for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
        Argv.push_back(nullptr);
        ::execv(Argv[0], Argv.data());
        ::_exit(127);
    }
    int Status = 0;
    rusage Usage{};
    ::wait4(Pid, &Status, 0, &Usage);
    TChild Result;
    Result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Result.MaxRssMiB = static_cast<double>(Usage.ru_maxrss) / 1024.0;
    for (const timeval& T : {Usage.ru_utime, Usage.ru_stime})
        Result.CpuSeconds += static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_usec) / 1e6;
    Result.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Result;
}

std::string Host(std::int64_t I) { return "host" + std::to_string(I % 50) + ".example.net"; }
std::string Address(std::int64_t I) { return "10.0." + std::to_string(I % 250) + "." + std::to_string(I % 200); }

// The log table's files with Rows rows and its primary index on Id, written
// as inserts write them but flushed only at the end.
void BuildCairn(const std::string& Base, std::int64_t Rows)
{
    TDataEngine Engine;
    Engine.Initialize();
    bench::TBenchTable Table;
    test::CreateTableFile(Engine, Table, Base + ".dat", test::LogTableFields(true));
    TDataFile Data(Engine, &Table);
    Data.SetFileName(Base + ".dat");
    Data.OpenFile();
    TIndexFile Index(Engine, &Table);
    Index.SetTable(Data);
    Index.SetFileName(Base + ".idx");
    Index.CreateFile();
    TIndexDefinition Primary;
    Primary.KeyUnique = true;
    Primary.KeyFieldCount = 1;
    Primary.KeyFields[0] = 1;
    Index.AddPrimaryIndex(Primary);
    Index.SetFullTextIndex({});
    TRecordFormat Format(Engine, "log", Data.FieldDefinitions(), Data.RecordLength(), 0);
    TIndexTree Tree = Index.Tree(0);
    const TKeyBuilder Keys = Index.KeyBuilder(0);
    for (std::int64_t I = 1; I <= Rows; ++I) {
        test::InsertRow(Data, Format, [&](std::vector<std::uint8_t>& Row) {
            Format.PutField(3, Row, test::Bytes(Host(I)));
            Format.PutField(4, Row, test::Bytes(Address(I)));
            Format.PutField(7, Row, test::Bytes(I % 97 == 0 ? "Timeout" : "OK"));
            Format.PutField(8, Row, test::Bytes(Address(I + 1)));
        });
        TBufferRef Slot;
        Data.ReadRecordSlot(nullptr, static_cast<std::int32_t>(I), TBufferedFile::DirectionNone, Slot);
        Tree.InsertKey(Keys.GetKeyValues(Slot->Data()).data(), static_cast<std::uint32_t>(I));
        if (I % 65536 == 0) {
            Data.FlushBuffers();
            Index.FlushBuffers();
        }
    }
    Data.FlushBuffers();
    Data.WriteHeader(true);
    Index.FlushBuffers();
    Index.WriteHeader(true);
    Index.WriteIndexDefinitions(true);
    Index.CloseFile();
    Data.CloseFile();
}

void Exec(sqlite3* Db, const char* Sql)
{
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Db));
}

void BuildSqlite(const std::string& Path, std::int64_t Rows)
{
    sqlite3* Db = nullptr;
    sqlite3_open(Path.c_str(), &Db);
    Exec(Db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
             "CREATE TABLE log (Id INTEGER PRIMARY KEY AUTOINCREMENT, Timestamp TEXT, Host VARCHAR(30),"
             " FromIPAddress VARCHAR(15), RoundTripTime INTEGER, BytesReceived INTEGER, Status VARCHAR(10),"
             " ToIPAddress VARCHAR(15)); BEGIN;");
    sqlite3_stmt* Insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO log (Timestamp, Host, FromIPAddress, Status, ToIPAddress)"
                           " VALUES ('2013-01-22 12:00:00', ?, ?, ?, ?)",
                       -1, &Insert, nullptr);
    for (std::int64_t I = 1; I <= Rows; ++I) {
        const std::string Values[] = {Host(I), Address(I), I % 97 == 0 ? "Timeout" : "OK", Address(I + 1)};
        for (int C = 0; C < 4; ++C) sqlite3_bind_text(Insert, C + 1, Values[C].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(Insert);
        sqlite3_reset(Insert);
    }
    sqlite3_finalize(Insert);
    Exec(Db, "COMMIT;");
    sqlite3_close(Db);
}

// The folder holding both tables of Rows rows, built on first use.
std::string Tables(std::int64_t Rows)
{
    const std::string Folder = "/tmp/cairn-check-bench/" + std::to_string(Rows);
    if (!fs::exists(Folder + "/done")) {
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        BuildCairn(Folder + "/log", Rows);
        BuildSqlite(Folder + "/log.sqlite", Rows);
        std::FILE* Done = std::fopen((Folder + "/done").c_str(), "w");
        if (Done) std::fclose(Done);
    }
    return Folder;
}

// The run's figures beside those of SQLite's integrity check of the same rows.
void Report(benchmark::State& State, const TChild& Run, const TChild& Sqlite)
{
    State.SetIterationTime(Run.Seconds);
    State.counters["MaxRssMiB"] = Run.MaxRssMiB;
    State.counters["ExitStatus"] = Run.Status;
    State.counters["CpuSeconds"] = Run.CpuSeconds;
    State.counters["TimesSqlite"] = Run.Seconds / Sqlite.Seconds;
    State.counters["SqliteSeconds"] = Sqlite.Seconds;
    State.counters["SqliteCpuSeconds"] = Sqlite.CpuSeconds;
    State.counters["CpuTimesSqlite"] = Run.CpuSeconds / Sqlite.CpuSeconds;
    State.counters["SqliteMaxRssMiB"] = Sqlite.MaxRssMiB;
}

void CairnCheck(benchmark::State& State)
{
    const std::string Folder = Tables(State.range(0));
    for (auto _ : State) {
        const TChild Sqlite = RunChild({SQLITE_CHECK_PATH, Folder + "/log.sqlite"});
        Report(State, RunChild({CAIRN_CHECK_PATH, Folder + "/log"}), Sqlite);
    }
}

void CairnRepairWithoutIndexFile(benchmark::State& State)
{
    const std::string Folder = Tables(State.range(0));
    const std::string Work = Folder + "/repair";
    for (auto _ : State) {
        fs::remove_all(Work);
        fs::create_directories(Work);
        fs::copy_file(Folder + "/log.dat", Work + "/log.dat");
        const TChild Sqlite = RunChild({SQLITE_CHECK_PATH, Folder + "/log.sqlite"});
        Report(State, RunChild({CAIRN_CHECK_PATH, "--repair", Work + "/log"}), Sqlite);
    }
    fs::remove_all(Work);
}

BENCHMARK(CairnCheck)->Arg(100000)->Arg(1000000)->Arg(4000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CairnRepairWithoutIndexFile)->Arg(100000)->Arg(1000000)->Arg(4000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
