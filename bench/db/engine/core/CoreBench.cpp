// The engine core's hot paths: the record hash every posted record gets,
// raising and catching an engine error, and scanning a record-lock bitmap.
#include "db/engine/core/DataBitmap.h"
#include "db/engine/core/DataEngine.h"
#include "db/engine/core/Md5.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Hashes one unchanging buffer of the given size, 104 or 4096 bytes, built before the timing
// starts.
void BM_Md5OfRecord(benchmark::State& state)
{
    const std::vector<std::uint8_t> record(static_cast<std::size_t>(state.range(0)), 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(cairn::Md5(record));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5OfRecord)->Arg(104)->Arg(4096);

void BM_RaiseAndCatch(benchmark::State& state)
{
    cairn::TDataEngine engine;
    const cairn::TErrorNames names{.TableName = "harrowmark"};
    for (auto _ : state) {
        try {
            engine.RaiseError(cairn::CAIRN_KEYVIOL, names);
        } catch (const cairn::ECairnEngineError& error) {
            // Reading the message keeps the caught error in use, so the text it carries counts as
            // needed work.
            benchmark::DoNotOptimize(error.what());
        }
    }
}
BENCHMARK(BM_RaiseAndCatch);

void BM_BitmapScan(benchmark::State& state)
{
    cairn::TDataBitmap bitmap(1'000'000);
    // The argument is the distance between set bits: 1 sets all 1,000,000, while 1000 sets bits 0,
    // 1000 and so on up to 999,000, which makes 1000 bits.
    for (std::size_t bit = 0; bit < bitmap.Size(); bit += static_cast<std::size_t>(state.range(0)))
        bitmap.Set(bit);
    for (auto _ : state) {
        std::size_t found = 0;
        // Each search starts one past the last hit, or it would find the same bit again.
        for (auto bit = bitmap.FindNext(0); bit; bit = bitmap.FindNext(*bit + 1))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    // Counts the bits covered, not the bits found, so dense and sparse maps compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bitmap.Size()));
}
BENCHMARK(BM_BitmapScan)->Arg(1)->Arg(1000);

}  // namespace
