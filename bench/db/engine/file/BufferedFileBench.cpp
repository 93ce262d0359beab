// The block cache's hot paths: a cached GetBuffer/PutBuffer pair, a sequential
// scan with and without read-ahead, and flushing 1,000 dirty consecutive blocks.

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/BufferedFile.h"
#include "db/engine/file/FileRegistry.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace cairn {
namespace {

// Blocks of the log table's record length after a 5120-byte header, with the
// data file's default cache limits.
class TBenchFile final : public TBufferedFile {
public:
    // MaxBuffers is only stored here. GetMaxBuffers reads it back on each call, so a benchmark can
    // change FMaxBuffersSetting on a live file, as BM_SequentialRead does.
    TBenchFile(TDataEngine& DataEngine, std::int32_t MaxBuffers)
        : TBufferedFile(DataEngine, nullptr), FMaxBuffersSetting(MaxBuffers)
    {
    }

    [[noreturn]] void BuffersCorrupt() override { DataEngine().RaiseError(CAIRN_FILECORRUPT); }
    // The count lives in memory alone, since ReadHeader and WriteHeader transfer nothing here.
    void IncIOBlocksUsed() override { ++FBlocksUsed; }
    std::int32_t GetMaxBuffers() override { return FMaxBuffersSetting; }
    std::uint32_t IOBlockSize() const override { return 104; }
    std::uint32_t BufferSize() const override { return 104; }
    std::int64_t HeaderSize() const override { return 5120; }
    std::int32_t IOBlocksUsed() const override { return FBlocksUsed; }
    std::int32_t LastUpdateStamp() const override { return 0; }
    std::int32_t MRUBuffers() const override { return 4; }
    std::int32_t BufferExpand() const override { return 64; }
    void ReadHeader() override {}
    bool WriteHeader(bool) override { return false; }
    void UpdateHeaderStamp() override {}
    void CheckHeader() override {}
    bool RepairHeader(TBufferCursor*, bool) override { return true; }
    bool CheckForChanges() override { return false; }

    std::int32_t FBlocksUsed = 0;
    std::int32_t FMaxBuffersSetting;
};

// A fresh file of `Blocks` blocks in the temporary folder.
class TBenchTable {
public:
    TBenchTable(std::int32_t Blocks, std::int32_t MaxBuffers) : FFile(FEngine, MaxBuffers)
    {
        // The process id keeps parallel runs apart. Within one process the name is the same each
        // time, so only one TBenchTable may exist at once.
        FFile.SetFileName((std::filesystem::temp_directory_path() / ("cairn-file-bench-" + std::to_string(::getpid()) + ".dat"))
                              .string());
        FFile.SetExclusive(true);
        FFile.CreateFile();
        FFile.InitializeBuffers();
        for (std::int32_t n = 1; n <= Blocks; ++n) {
            TBufferRef ref;
            FFile.GetBuffer(nullptr, 0, 0, false, n, ref);
            ref->Data()[0] = static_cast<std::uint8_t>(n);
        }
        // Writing the blocks out here keeps the fill out of the timed loops. This flush still
        // counts in Writes(), which the flush benchmark allows for.
        FFile.FlushBuffers();
    }

    ~TBenchTable()
    {
        FFile.FreeBuffers();
        FFile.CloseFile();
        FFile.DeleteFile();
    }

    // Declared before FFile because members are built in this order and the constructor hands
    // FEngine to FFile. The engine must also outlive the file.
    TDataEngine FEngine;
    TBenchFile FFile;
};

void BM_CachedGetPut(benchmark::State& State)
{
    const auto blocks = static_cast<std::int32_t>(State.range(0));
    // The limit of 8192 buffers lies above the largest argument, 8000, so the whole table fits in
    // the cache.
    TBenchTable table(blocks, 8192);
    std::int32_t n = 0;
    for (auto _ : State) {
        TBufferRef ref;
        table.FFile.GetBuffer(nullptr, 0, 0, false, n + 1, ref);
        benchmark::DoNotOptimize(ref->Data()[0]);
        // 7 shares no factor with 1, 1000 or 8000, so the walk reaches every block before
        // repeating. With 1000 blocks n runs 0, 7, ... 994, then 1001 % 1000 = 1; n + 1 turns it
        // into a block number from 1.
        n = (n + 7) % blocks;  // hops past the few most recently used entries
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_CachedGetPut)->Arg(1)->Arg(1000)->Arg(8000);

void BM_SequentialRead(benchmark::State& State)
{
    constexpr std::int32_t kBlocks = 20000;
    // The data file's limit: 32768 bytes / (104 + per-buffer size) buffers.
    TBenchTable table(kBlocks, 0);
    // ComputeMaxBuffers needs a constructed file, so the table starts with 0 and gets its real
    // limit here. At 104 data bytes each, 32768 bytes hold at most 315 buffers, far fewer than the
    // 20000 blocks scanned.
    table.FFile.FMaxBuffersSetting = table.FFile.ComputeMaxBuffers(32768, 8192);
    table.FFile.InitializeBuffers();
    table.FFile.SetReadAheadBuffers(static_cast<std::int32_t>(State.range(0)));
    table.FFile.SetExclusive(false);
    for (auto _ : State) {
        // Drops what the previous pass left cached, so each scan starts cold.
        table.FFile.FreeBuffers();
        for (std::int32_t n = 1; n <= kBlocks; ++n) {
            TBufferRef ref;
            table.FFile.GetBuffer(nullptr, 0, TBufferedFile::DirectionForward, true, n, ref);
            benchmark::DoNotOptimize(ref->Data()[0]);
        }
    }
    State.SetItemsProcessed(State.iterations() * kBlocks);
    // An average per pass: reads of 8 blocks each would give about 2500 for 20000 blocks.
    State.counters["reads_per_scan"] =
        static_cast<double>(table.FFile.Reads()) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_SequentialRead)->Arg(1)->Arg(8)->Arg(35)->Unit(benchmark::kMillisecond);

void BM_Flush1000ConsecutiveDirtyBlocks(benchmark::State& State)
{
    constexpr std::int32_t kBlocks = 1000;
    TBenchTable table(kBlocks, 8192);
    for (auto _ : State) {
        State.PauseTiming();
        for (std::int32_t n = 1; n <= kBlocks; ++n) {
            TBufferRef ref;
            table.FFile.GetBuffer(nullptr, 0, 0, false, n, ref);
            // The contents stay as they were; the mark alone gives the next flush its work, and
            // setting it is kept out of the timing.
            ref->SetDirty();
        }
        State.ResumeTiming();
        table.FFile.FlushBuffers();
    }
    State.SetItemsProcessed(State.iterations() * kBlocks);
    // The extra 1 stands for the constructor's flush of the same 1000 blocks: 9 iterations make 10
    // flushes.
    State.counters["writes_per_flush"] =
        static_cast<double>(table.FFile.Writes()) / static_cast<double>(State.iterations() + 1);
}
BENCHMARK(BM_Flush1000ConsecutiveDirtyBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cairn
