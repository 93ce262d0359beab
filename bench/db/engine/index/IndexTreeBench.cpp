// The primary tree of the log table on disk through the index file's page
// cache: a million ascending inserts (the log table's increasing RecordIDs),
// a million inserts in random order, and a full in-order scan. The table is
// flushed every 1000 inserts, as a batch of appended rows would be.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <unistd.h>

#include "db/engine/BenchTable.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/index/IndexFile.h"
#include "db/engine/index/KeyEncoding.h"

namespace cairn {
namespace {

using bench::TBenchTable;

// Fills a primary index tree in a temporary file and walks it. TBenchIndex prepares the file in
// its constructor, and Insert turns ids into keys, adds them to tree 0 and flushes in batches. The
// two insert benchmarks differ only in the order of the ids and build a new index within each
// timed pass, whereas the scan fills one index beforehand and reads it repeatedly.
constexpr int KeyCount = 1000000;

struct TBenchIndex {
    TDataEngine Engine;
    TBenchTable Table;
    std::string Path;
    // Takes the engine and the table's address, so both must be declared above it.
    TIndexFile File{Engine, &Table};

    // Name and page size are set before the file is created, and the indexes are declared before
    // the header and definitions are written.
    TBenchIndex()
    {
        Path = (std::filesystem::temp_directory_path() / ("cairn_index_bench_" + std::to_string(getpid()) + ".idx")).string();
        File.SetFileName(Path);
        File.SetPageSize(4096);
        File.CreateFile();
        File.AddPrimaryIndex(TIndexDefinition{});
        File.SetFullTextIndex({});
        File.WriteHeader(true);
        File.WriteIndexDefinitions(true);
        File.InitializeBuffers();
    }
    ~TBenchIndex()
    {
        File.CloseFile();
        std::filesystem::remove(Path);
    }
    void Flush()
    {
        File.FlushBuffers();
        File.WriteHeader(false);
    }
    void Insert(const std::vector<std::int32_t>& Ids)
    {
        TIndexTree Tree = File.Tree(0);
        // Byte 0 stays 1 in each key, and the encoded id goes into the four bytes after it.
        std::uint8_t Key[5] = {1};
        for (std::size_t i = 0; i < Ids.size(); ++i) {
            EncodeKeyInteger(Ids[i], Key + 1);
            Tree.InsertKey(Key, static_cast<std::uint32_t>(Ids[i]));
            // True for i = 999, 1999 and so on, after each thousandth insert.
            if (i % 1000 == 999) Flush();
        }
        // Covers a last batch of fewer than 1000 ids. With 1,000,000 ids the loop has already
        // flushed the final batch.
        Flush();
    }
};

std::vector<std::int32_t> Ascending()
{
    std::vector<std::int32_t> Ids(KeyCount);
    std::iota(Ids.begin(), Ids.end(), 1);
    return Ids;
}

void BM_AscendingInserts(benchmark::State& State)
{
    const std::vector<std::int32_t> Ids = Ascending();
    for (auto _ : State) {
        TBenchIndex Index;
        Index.Insert(Ids);
        State.counters["pages"] = Index.File.PageCount();
    }
    State.SetItemsProcessed(State.iterations() * KeyCount);
}
BENCHMARK(BM_AscendingInserts)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RandomInserts(benchmark::State& State)
{
    std::vector<std::int32_t> Ids = Ascending();
    // The fixed seed gives the same order on each run of a build, which keeps results comparable.
    std::shuffle(Ids.begin(), Ids.end(), std::mt19937(42));
    for (auto _ : State) {
        TBenchIndex Index;
        Index.Insert(Ids);
        State.counters["pages"] = Index.File.PageCount();
    }
    State.SetItemsProcessed(State.iterations() * KeyCount);
}
BENCHMARK(BM_RandomInserts)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InOrderScan(benchmark::State& State)
{
    TBenchIndex Index;
    Index.Insert(Ascending());
    for (auto _ : State) {
        // The ids 1 to 1,000,000 add up to 500,000,500,000, too much for 32 bits.
        std::uint64_t Sum = 0;
        Index.File.Tree(0).Scan([&Sum](const std::uint8_t*, std::uint32_t Number) {
            Sum += Number;
            return true;
        });
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * KeyCount);
}
BENCHMARK(BM_InOrderScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cairn
