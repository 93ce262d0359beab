// Writing and reading 64 KiB BLOB values through the block cache and a file
// on disk, with and without compression, for two block sizes.
//
// Arguments: block size, compression level (0 = none), for reads the file's
// read-ahead buffers. Write rewrites one
// record's value in place (the chain is reused) and flushes blocks and header
// to the file; ReadWarm reads it from the cache; ReadCold drops the cache
// first, so every block comes from the file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/engine/BenchTable.h"
#include "db/engine/blob/BlobFile.h"
#include "db/engine/blob/BlobValue.h"
#include "db/engine/core/DataEngine.h"

namespace {

using namespace cairn;
using bench::TBenchTable;

constexpr std::size_t ValueSize = 64 * 1024;

// Log-like text: compressible the way memo fields usually are.
std::vector<std::uint8_t> TextValue()
{
    std::vector<std::uint8_t> value;
    for (std::uint32_t i = 0; value.size() < ValueSize; ++i) {
        const std::string line = "Harrowmark : 192.0.2." + std::to_string(i % 254 + 1) + " (Echo " +
                                 std::to_string(i * 7 % 97) + "ms)\r\n";
        value.insert(value.end(), line.begin(), line.end());
    }
    value.resize(ValueSize);
    return value;
}

struct TBlobFixture {
    explicit TBlobFixture(std::int32_t blockSize)
        : Folder(std::filesystem::temp_directory_path() / ("cairn_blob_bench_" + std::to_string(::getpid()))),
          File(Engine, &Table, blockSize)
    {
        std::filesystem::create_directories(Folder);
        File.SetFileName((Folder / "bench.blb").string());
        File.CreateFile();
        File.WriteHeader(true);
        File.InitializeBuffers();
    }
    ~TBlobFixture()
    {
        File.CloseFile();
        std::filesystem::remove_all(Folder);
    }

    void Write(const std::vector<std::uint8_t>& value, std::uint8_t level)
    {
        if (!WriteBlobValue(File, nullptr, Reference, value, ++Signature, level)) std::abort();
        File.FlushBuffers();
        File.WriteHeader(false);
    }

    std::filesystem::path Folder;
    TDataEngine Engine;
    TBenchTable Table;
    TBlobFile File;
    TBlobReference Reference;
    std::int32_t Signature = 0;
};

void Write(benchmark::State& state)
{
    TBlobFixture fixture(static_cast<std::int32_t>(state.range(0)));
    const auto level = static_cast<std::uint8_t>(state.range(1));
    const std::vector<std::uint8_t> value = TextValue();
    for (auto _ : state) fixture.Write(value, level);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ValueSize));
}

void Read(benchmark::State& state, bool cold)
{
    TBlobFixture fixture(static_cast<std::int32_t>(state.range(0)));
    const auto level = static_cast<std::uint8_t>(state.range(1));
    fixture.File.SetReadAheadBuffers(static_cast<std::int32_t>(state.range(2)));
    fixture.Write(TextValue(), level);
    std::vector<std::uint8_t> value;
    for (auto _ : state) {
        if (cold) fixture.File.FreeBuffers();
        if (ReadBlobValue(fixture.File, nullptr, fixture.Reference, level, value) != TBlobReadStatus::Read)
            std::abort();
        benchmark::DoNotOptimize(value.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ValueSize));
}

void ReadWarm(benchmark::State& state) { Read(state, false); }
void ReadCold(benchmark::State& state) { Read(state, true); }

void WriteArguments(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"block", "level"});
    for (std::int64_t block : {512, 4096})
        for (std::int64_t level : {0, 1, 6}) bench->Args({block, level});
}

// Read-ahead 1 is the file's default; 32 lets a chain in consecutive blocks
// come in with a few reads.
void ReadArguments(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"block", "level", "readahead"});
    for (std::int64_t block : {512, 4096})
        for (std::int64_t level : {0, 6})
            for (std::int64_t readAhead : {1, 32}) bench->Args({block, level, readAhead});
}

BENCHMARK(Write)->Apply(WriteArguments);
BENCHMARK(ReadWarm)->Apply(ReadArguments);
BENCHMARK(ReadCold)->Apply(ReadArguments);

}  // namespace
