// The running statistics' work per outcome (one Add and one Summary, as the
// controller does after every outcome) for windows of 10,000 and 1,000,000
// outcomes, each full and sliding, and the whole run's. "CopyAndSelect" is the yardstick: the
// copy of the window and the selections that each outcome used to cost.
// Five repetitions, with min/median/max.

#include "app/core/RunStatistics.h"
#include "app/core/WindowStatistics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace harrowmark::app {
namespace {

TOutcomeSample Outcome(std::size_t I)
{
    return {I % 50 != 0, 20 + static_cast<double>((I * 7919) % 1000) / 37};
}

double Min(const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); }
double Max(const std::vector<double>& V) { return *std::max_element(V.begin(), V.end()); }

// State.range(0) outcomes first, then one Add and one Summary per round.
template <typename TFigures>
void AddAndSummarize(benchmark::State& State, TFigures& Statistics)
{
    std::size_t I = 0;
    for (; I < static_cast<std::size_t>(State.range(0)); ++I) Statistics.Add(Outcome(I));
    for (auto _ : State) {
        Statistics.Add(Outcome(I++));
        benchmark::DoNotOptimize(Statistics.Summary());
    }
}

void PerOutcome(benchmark::State& State)
{
    TWindowStatistics Statistics(static_cast<std::size_t>(State.range(0)));
    AddAndSummarize(State, Statistics);
}
BENCHMARK(PerOutcome)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->ReportAggregatesOnly(true);

// The whole run's work per outcome after 10,000 and 1,000,000 outcomes:
// fixed memory, so the length of the run should not show.
void RunPerOutcome(benchmark::State& State)
{
    TRunStatistics Statistics;
    AddAndSummarize(State, Statistics);
}
BENCHMARK(RunPerOutcome)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->ReportAggregatesOnly(true);

// What each outcome cost before: the window copied, then minimum, maximum,
// the percentile and the median selected from the copy.
void CopyAndSelect(benchmark::State& State)
{
    const auto Window = static_cast<std::size_t>(State.range(0));
    std::deque<TOutcomeSample> Samples;
    std::size_t I = 0;
    for (; I < Window; ++I) Samples.push_back(Outcome(I));
    std::vector<double> Times;
    for (auto _ : State) {
        Samples.pop_front();
        Samples.push_back(Outcome(I++));
        Times.clear();
        for (const TOutcomeSample& S : Samples)
            if (S.Received) Times.push_back(S.RoundTripMs);
        const auto [Low, High] = std::minmax_element(Times.begin(), Times.end());
        benchmark::DoNotOptimize(*Low + *High);
        const auto P95 = Times.begin() + static_cast<std::ptrdiff_t>(std::ceil(0.95 * Times.size()) - 1);
        std::nth_element(Times.begin(), P95, Times.end());
        const auto Middle = Times.begin() + static_cast<std::ptrdiff_t>(Times.size() / 2);
        std::nth_element(Times.begin(), Middle, Times.end());
        benchmark::DoNotOptimize(*P95 + *Middle + *std::max_element(Times.begin(), Middle));
    }
}
BENCHMARK(CopyAndSelect)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace harrowmark::app
