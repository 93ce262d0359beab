#include "app/core/WindowStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace harrowmark::app {

namespace {

// The 0-based index of the nearest-rank percentile among Count values.
std::size_t NearestRankIndex(std::size_t Count, double Percent)
{
    const double Rank = std::ceil(Percent / 100 * static_cast<double>(Count));
    return std::min(static_cast<std::size_t>(std::max(Rank, 1.0)) - 1, Count - 1);
}

// Each new term of the jitter counts 1/16; every later reply scales the
// earlier terms by 15/16.
constexpr double JitterGain = 1.0 / 16;
constexpr double JitterDecay = 1 - JitterGain;

}  // namespace

void TWindowStatistics::TRunningSum::Add(double Value)
{
    const double Total = FSum + Value;
    FCompensation += std::abs(FSum) >= std::abs(Value) ? (FSum - Total) + Value : (Value - Total) + FSum;
    FSum = Total;
}

TWindowStatistics::TWindowStatistics(std::size_t Window) : FWindow(std::max<std::size_t>(Window, 1)) {}

void TWindowStatistics::Clear()
{
    *this = TWindowStatistics(FWindow);
}

void TWindowStatistics::Add(const TOutcomeSample& Sample)
{
    if (FSamples.size() == FWindow) DropOldest();
    FSamples.push_back(Sample);
    if (Sample.Received) AddReply(Sample.RoundTripMs);
}

void TWindowStatistics::AddReply(double Time)
{
    if (FTimes.Size() > 0) {
        FDeviations.push_back(std::abs(Time - FLatestReply));
        FJitter += (FDeviations.back() - FJitter) * JitterGain;
    }
    FTimes.Insert(Time, FNextTag++);
    FSum.Add(Time);
    FLatestReply = Time;
}

void TWindowStatistics::DropOldest()
{
    const TOutcomeSample Oldest = FSamples.front();
    FSamples.pop_front();
    if (!Oldest.Received) return;
    FTimes.Erase(Oldest.RoundTripMs, FNextTag - FTimes.Size());
    FSum.Add(-Oldest.RoundTripMs);
    if (FTimes.Size() == 0) FSum = {};
    if (FDeviations.empty()) return;
    // The next reply is now the first: its deviation leaves the jitter,
    // with the weight the later replies have decayed it to.
    const double Weight = JitterGain * std::pow(JitterDecay, static_cast<double>(FDeviations.size() - 1));
    FJitter -= FDeviations.front() * Weight;
    FDeviations.pop_front();
    if (FDeviations.empty()) FJitter = 0;
}

TWindowSummary TWindowStatistics::Summary() const
{
    TWindowSummary S;
    S.Outcomes = FSamples.size();
    S.Replies = FTimes.Size();
    if (S.Outcomes > 0) S.LossPercent = 100.0 * static_cast<double>(S.Outcomes - S.Replies) / static_cast<double>(S.Outcomes);
    if (S.Replies == 0) return S;
    S.Average = FSum.Value() / static_cast<double>(S.Replies);
    S.Jitter = std::max(FJitter, 0.0);
    S.Minimum = FTimes.Smallest();
    S.Maximum = FTimes.Largest();
    S.Percentile95 = FTimes.AtRank(NearestRankIndex(S.Replies, 95));
    const std::size_t Middle = S.Replies / 2;
    S.Median = FTimes.AtRank(Middle);
    if (S.Replies % 2 == 0) S.Median = (S.Median + FTimes.AtRank(Middle - 1)) / 2;
    return S;
}

TWindowSummary TWindowStatistics::Summarize(const std::vector<TOutcomeSample>& Samples)
{
    TWindowStatistics Series(Samples.size());
    for (const TOutcomeSample& Sample : Samples) Series.Add(Sample);
    return Series.Summary();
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
