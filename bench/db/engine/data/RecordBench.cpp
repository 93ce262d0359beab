// Record-level operations on the application's log row.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/data/LogTable.h"
#include "db/engine/data/DataTypes.h"
#include "db/engine/data/FieldValidation.h"
#include "db/engine/data/RecordFormat.h"

namespace {

using namespace cairn;

// Measures work on a single log record in memory, with no table opened: putting and getting
// fields, initialising the row and hashing it. TLogRow bundles an engine, a record format built
// from the log table's field list and the row buffer. Each benchmark builds its own TLogRow before
// the loop and then calls Format on Row.
struct TLogRow {
    // Must stay the first member: Format's initialiser passes it to Fields, and members are
    // constructed in declaration order.
    TDataEngine Engine;
    TRecordFormat Format;
    std::vector<std::uint8_t> Row;

    static std::vector<TFieldDefinition> Fields(TDataEngine& engine)
    {
        std::vector<TFieldDefinition> fields = test::LogTableFields();
        ValidateFieldDefinitions(engine, "harrowmark", fields);
        return fields;
    }

    // The format and the buffer are given the same 104, so change both together.
    TLogRow() : Format(Engine, "harrowmark", Fields(Engine), 104, 0), Row(104, 0) {}
};

void BM_PutGetLogRow(benchmark::State& state)
{
    TLogRow log;
    std::uint8_t rtt[4], received[4], out[32];
    PutI32(rtt, 23);
    PutI32(received, 32);
    const std::uint8_t host[] = "example", address[] = "192.0.2.1";
    for (auto _ : state) {
        // The lengths 7 and 9 leave out the terminating zero of the two literals.
        log.Format.PutField(3, log.Row, std::span(host, 7));
        log.Format.PutField(4, log.Row, std::span(address, 9));
        log.Format.PutField(5, log.Row, rtt);
        log.Format.PutField(6, log.Row, received);
        for (std::uint16_t field = 1; field <= 6; ++field)
            benchmark::DoNotOptimize(log.Format.GetField(field, log.Row, out));
    }
    // Four puts and six gets make the ten operations of one pass.
    state.SetItemsProcessed(state.iterations() * 10);  // field operations
}
BENCHMARK(BM_PutGetLogRow);

void BM_InitRecordCurrentTimestamp(benchmark::State& state)
{
    TLogRow log;  // the default reads the real local clock
    for (auto _ : state) {
        log.Format.InitRecord(log.Row);
        benchmark::DoNotOptimize(log.Row.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InitRecordCurrentTimestamp);

void BM_CalcRecordHash(benchmark::State& state)
{
    TLogRow log;
    log.Format.InitRecord(log.Row);
    std::memcpy(&log.Row[40], "example", 7);
    for (auto _ : state) benchmark::DoNotOptimize(log.Format.CalcRecordHash(log.Row));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcRecordHash);

}  // namespace
