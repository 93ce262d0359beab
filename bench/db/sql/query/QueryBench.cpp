// The two log-table queries the log is kept for ("the average round trip
// per host on one day", "every timeout after 22:00") over N rows
// (CAIRN_BENCH_ROWS, 1,000,000 by default), Cairn's SELECT beside SQLite
// running the same query on the same rows. Each query runs in a process of
// its own (cairn_query_run), five rounds of the two in turn; the counters
// give each engine's median wall time, the ratio cairn / sqlite of each
// round as min, median and max, and each engine's peak resident memory
// (MiB, from wait4). The tables are built once under CAIRN_BENCH_DIR
// (default /tmp/cairn-query-bench) and kept for later runs.

#include "QueryRows.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace cairn::bench;

struct TChild {
    double Seconds = 0;
    double MaxRssMiB = 0;
};

TChild RunChild(const std::vector<std::string>& Arguments)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : Arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("query run failed: " + Arguments[1]);
    TChild child;
    child.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.MaxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return child;
}

std::int64_t Rows()
{
    const char* text = std::getenv("CAIRN_BENCH_ROWS");
    return text != nullptr ? std::atoll(text) : 1000000;
}

std::string Folder()
{
    const char* text = std::getenv("CAIRN_BENCH_DIR");
    return text != nullptr ? text : "/tmp/cairn-query-bench";
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

void QueryBeside(benchmark::State& State, int Query)
{
    const std::int64_t rows = Rows();
    const std::string folder = Folder();
    BuildQueryTables(folder, rows);
    constexpr int Rounds = 5;
    std::vector<double> cairn, sqlite, ratios;
    double cairnRss = 0, sqliteRss = 0;
    for (auto _ : State) {
        for (int round = 0; round < Rounds; ++round) {
            const TChild c = RunChild({QUERY_RUN_PATH, "cairn", folder, std::to_string(Query)});
            const TChild s = RunChild({QUERY_RUN_PATH, "sqlite", folder, std::to_string(Query)});
            cairn.push_back(c.Seconds);
            sqlite.push_back(s.Seconds);
            ratios.push_back(c.Seconds / s.Seconds);
            cairnRss = std::max(cairnRss, c.MaxRssMiB);
            sqliteRss = std::max(sqliteRss, s.MaxRssMiB);
        }
    }
    State.counters["Rows"] = static_cast<double>(rows);
    State.counters["CairnSeconds"] = Median(cairn);
    State.counters["SqliteSeconds"] = Median(sqlite);
    State.counters["RatioMin"] = *std::min_element(ratios.begin(), ratios.end());
    State.counters["RatioMedian"] = Median(ratios);
    State.counters["RatioMax"] = *std::max_element(ratios.begin(), ratios.end());
    State.counters["CairnMaxRssMiB"] = cairnRss;
    State.counters["SqliteMaxRssMiB"] = sqliteRss;
    std::printf("%s over %lld rows: cairn %.3f s, sqlite %.3f s (median); ratio min/median/max %.2f/%.2f/%.2f; "
                "peak memory cairn %.1f MiB, sqlite %.1f MiB\n",
                BenchQueries[Query].Name, static_cast<long long>(rows), Median(cairn), Median(sqlite),
                State.counters["RatioMin"].value, State.counters["RatioMedian"].value,
                State.counters["RatioMax"].value, cairnRss, sqliteRss);
}

BENCHMARK_CAPTURE(QueryBeside, AveragePerHostOneDay, 0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(QueryBeside, TimeoutsAfter22, 1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
