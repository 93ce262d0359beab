#pragma once
// The ratios of the rounds of a side-by-side benchmark, each measured within
// one round, summarised as min, median and max.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace cairn {

class TRoundRatios {
public:
    void Add(double Ratio) { FRatios.push_back(Ratio); }
    double Min() const { return *std::min_element(FRatios.begin(), FRatios.end()); }
    double Max() const { return *std::max_element(FRatios.begin(), FRatios.end()); }
    double Median() const
    {
        std::vector<double> sorted = FRatios;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t half = sorted.size() / 2;
        return sorted.size() % 2 != 0 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
    }
    // Sets the counters RatioMin, RatioMedian, RatioMax and prints one line.
    void Report(benchmark::State& State, const std::string& What) const
    {
        State.counters["RatioMin"] = Min();
        State.counters["RatioMedian"] = Median();
        State.counters["RatioMax"] = Max();
        std::printf("%s over %zu rounds: ratio min/median/max %.2f/%.2f/%.2f\n", What.c_str(), FRatios.size(), Min(),
                    Median(), Max());
        std::fflush(stdout);
    }

private:
    std::vector<double> FRatios;
};

}  // namespace cairn
