#include "app/core/WindowStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace harrowmark::app {

namespace {

// The 0-based index of the nearest-rank percentile among Count values.
std::size_t NearestRankIndex(std::size_t Count, double Percent)
{
    const double Rank = std::ceil(Percent / 100 * static_cast<double>(Count));
    return std::min(static_cast<std::size_t>(std::max(Rank, 1.0)) - 1, Count - 1);
}

// The value that a sort would put at Index; leaves every smaller value before it.
double SelectRank(std::vector<double>& Times, std::size_t Index)
{
    const auto Nth = Times.begin() + static_cast<std::ptrdiff_t>(Index);
    std::nth_element(Times.begin(), Nth, Times.end());
    return *Nth;
}

template <typename TIterator>
TWindowSummary SummarizeRange(TIterator First, TIterator Last)
{
    TWindowSummary S;
    std::vector<double> Times;
    Times.reserve(static_cast<std::size_t>(std::distance(First, Last)));
    double Sum = 0;
    double Jitter = 0;
    for (TIterator It = First; It != Last; ++It) {
        ++S.Outcomes;
        if (!It->Received) continue;
        if (!Times.empty()) Jitter += (std::abs(It->RoundTripMs - Times.back()) - Jitter) / 16;
        Times.push_back(It->RoundTripMs);
        Sum += It->RoundTripMs;
    }
    S.Replies = Times.size();
    if (S.Outcomes > 0) S.LossPercent = 100.0 * static_cast<double>(S.Outcomes - S.Replies) / static_cast<double>(S.Outcomes);
    if (Times.empty()) return S;
    S.Average = Sum / static_cast<double>(Times.size());
    S.Jitter = Jitter;
    // Selection instead of a full sort: one update at a window of ten
    // thousand outcomes stays linear.
    const auto [Low, High] = std::minmax_element(Times.begin(), Times.end());
    S.Minimum = *Low;
    S.Maximum = *High;
    S.Percentile95 = SelectRank(Times, NearestRankIndex(Times.size(), 95));
    const std::size_t Middle = Times.size() / 2;
    S.Median = SelectRank(Times, Middle);
    if (Times.size() % 2 == 0) {
        // The other middle time is the largest of those selected below it.
        const auto Below = Times.begin() + static_cast<std::ptrdiff_t>(Middle);
        S.Median = (S.Median + *std::max_element(Times.begin(), Below)) / 2;
    }
    return S;
}

}  // namespace

TWindowStatistics::TWindowStatistics(std::size_t Window) : FWindow(std::max<std::size_t>(Window, 1)) {}

void TWindowStatistics::Add(const TOutcomeSample& Sample)
{
    if (FSamples.size() == FWindow) FSamples.pop_front();
    FSamples.push_back(Sample);
}

TWindowSummary TWindowStatistics::Summary() const
{
    return SummarizeRange(FSamples.begin(), FSamples.end());
}

TWindowSummary TWindowStatistics::Summarize(const std::vector<TOutcomeSample>& Samples)
{
    return SummarizeRange(Samples.begin(), Samples.end());
}

std::string WindowSummaryText(const TWindowSummary& S, char Break)
{
    char Text[192];
    // Without a reply there is no time to show: zeros would read as a
    // measurement of 0 ms.
    if (S.Outcomes == 0) return "no outcomes";
    if (S.Replies == 0) {
        std::snprintf(Text, sizeof Text, "last %zu: no reply, nothing measured, loss %.2f%%", S.Outcomes,
                      S.LossPercent);
        return Text;
    }
    std::snprintf(Text, sizeof Text,
                  "last %zu: avg %.3f min %.3f max %.3f med %.3f%cp95 %.3f jitter %.3f ms, loss %.2f%%", S.Outcomes,
                  S.Average, S.Minimum, S.Maximum, S.Median, Break, S.Percentile95, S.Jitter, S.LossPercent);
    return Text;
}

}  // namespace harrowmark::app
