/*
 * Keeps the latest outcomes in a sliding window and puts their figures into text. Adding an
 * outcome first drops the oldest from a full window, then updates the running sums, ordered times,
 * differences and jitter, so a summary need not go through the samples again. A lost outcome takes
 * a place in the window but adds nothing to the time figures. The text functions work from a
 * finished summary alone, which lets the window and the whole run share them.
 */
#include "app/core/WindowStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace harrowmark::app {

namespace {

// Every later reply scales the earlier terms of the jitter by 15/16.
constexpr double JitterDecay = 1 - JitterGain;

}  // namespace

TWindowStatistics::TWindowStatistics(std::size_t Window, double SlowThresholdMs)
    : FWindow(std::max<std::size_t>(Window, 1)), FSlowThresholdMs(SlowThresholdMs)
{
}

// Assigning a fresh object resets every running figure together and keeps only the window length
// and the threshold.
void TWindowStatistics::Clear()
{
    *this = TWindowStatistics(FWindow, FSlowThresholdMs);
}

void TWindowStatistics::Add(const TOutcomeSample& Sample)
{
    // The oldest goes first, so in a window of 1 the new reply finds no predecessor and forms no
    // pair.
    if (FSamples.size() == FWindow) DropOldest();
    FSamples.push_back(Sample);
    if (Sample.Received) AddReply(Sample.RoundTripMs);
}

void TWindowStatistics::AddReply(double Time)
{
    // This must run before the insertion below: an empty FTimes means FLatestReply is not from
    // this window and must not be compared with.
    if (FTimes.Size() > 0) {
        FDeviations.push_back(std::abs(Time - FLatestReply));
        FDeviationSum.Add(FDeviations.back());
        // The jitter moves by a sixteenth of the gap to the new difference: from 0, a difference
        // of 16 ms brings it to 1 ms.
        FJitter += (FDeviations.back() - FJitter) * JitterGain;
    }
    FTimes.Insert(Time, FNextTag++);
    FSum.Add(Time);
    FSquares.Add(Time * Time);
    if (Time > FSlowThresholdMs) ++FSlow;
    FLatestReply = Time;
}

void TWindowStatistics::DropOldest()
{
    const TOutcomeSample Oldest = FSamples.front();
    FSamples.pop_front();
    if (!Oldest.Received) return;
    // Tags run without gaps: after five replies with three still held, FNextTag is 5 and the
    // oldest tag is 5 - 3 = 2. The tag singles out this reply even if another took the same time.
    FTimes.Erase(Oldest.RoundTripMs, FNextTag - FTimes.Size());
    FSum.Add(-Oldest.RoundTripMs);
    FSquares.Add(-Oldest.RoundTripMs * Oldest.RoundTripMs);
    if (Oldest.RoundTripMs > FSlowThresholdMs) --FSlow;
    // With no reply left the sums are set to exactly 0, so rounding left by the subtractions
    // cannot carry over into later replies.
    if (FTimes.Size() == 0) FSum = FSquares = {};
    // No pair exists when the dropped reply was the only one.
    if (FDeviations.empty()) return;
    // The next reply is now the first: its deviation leaves the jitter,
    // with the weight the later replies have decayed it to.
    const double Weight = JitterGain * std::pow(JitterDecay, static_cast<double>(FDeviations.size() - 1));
    // Differences of 16 and then 0 ms give a jitter of 1, then 0.9375. The older one's weight is
    // 1/16 * 15/16, and 16 times that is 0.9375, which leaves 0.
    FJitter -= FDeviations.front() * Weight;
    FDeviationSum.Add(-FDeviations.front());
    FDeviations.pop_front();
    if (FDeviations.empty()) {
        FJitter = 0;
        FDeviationSum = {};
    }
}

TWindowSummary TWindowStatistics::Summary() const
{
    TWindowSummary S;
    S.Outcomes = FSamples.size();
    S.Replies = FTimes.Size();
    S.SlowThresholdMs = FSlowThresholdMs;
    if (S.Outcomes > 0) S.LossPercent = 100.0 * static_cast<double>(S.Outcomes - S.Replies) / static_cast<double>(S.Outcomes);
    // Returning here keeps the divisions below from dividing by zero; only the counts, the
    // threshold and the loss are filled in.
    if (S.Replies == 0) return S;
    const double Replies = static_cast<double>(S.Replies);
    S.Average = FSum.Value() / Replies;
    S.Minimum = FTimes.Smallest();
    S.Maximum = FTimes.Largest();
    S.StandardDeviation = SampleStandardDeviation(S.Replies, FSum, FSquares, S.Maximum - S.Minimum);
    // Taking old terms out can leave a tiny negative remainder through rounding, hence the floor
    // of 0 here and for the mean difference.
    S.Jitter = std::max(FJitter, 0.0);
    if (!FDeviations.empty()) {
        S.MeanDifference = std::max(FDeviationSum.Value(), 0.0) / static_cast<double>(FDeviations.size());
    }
    S.SlowPercent = 100.0 * static_cast<double>(FSlow) / Replies;
    FillRankFigures(S, [this](std::size_t Rank) { return FTimes.AtRank(Rank); });
    FillMos(S);
    return S;
}

TWindowSummary TWindowStatistics::Summarize(const std::vector<TOutcomeSample>& Samples, double SlowThresholdMs)
{
    // The window is as long as the series, so nothing is dropped and every sample counts.
    TWindowStatistics Series(Samples.size(), SlowThresholdMs);
    for (const TOutcomeSample& Sample : Samples) Series.Add(Sample);
    return Series.Summary();
}

namespace {

std::string SummaryText(const TStatisticsSummary& S, const std::string& Prefix, char Break)
{
    // snprintf cuts a line that would not fit rather than writing past the buffer.
    char Text[224];
    // Without a reply there is no time to show: zeros would read as a
    // measurement of 0 ms.
    if (S.Outcomes == 0) return "no outcomes";
    if (S.Replies == 0) {
        std::snprintf(Text, sizeof Text, "%s: no reply, nothing measured, loss %.2f%%", Prefix.c_str(),
                      S.LossPercent);
        return Text;
    }
    const char* Estimate = S.ExactRanks ? "" : "~";
    std::snprintf(Text, sizeof Text, "%s: avg %.3f min %.3f max %.3f %smed %.3f%c%sp95 %.3f jitter %.3f ms, loss %.2f%%",
                  Prefix.c_str(), S.Average, S.Minimum, S.Maximum, Estimate, S.Median, Break, Estimate,
                  S.Percentile95, S.Jitter, S.LossPercent);
    return Text;
}

}  // namespace

// The number shown is the count of outcomes held, not the window's length: 10 outcomes in a window
// of 100 read "last 10".
std::string WindowSummaryText(const TWindowSummary& S, char Break)
{
    return SummaryText(S, "last " + std::to_string(S.Outcomes), Break);
}

std::string RunSummaryText(const TStatisticsSummary& S, char Break)
{
    return SummaryText(S, "all " + std::to_string(S.Outcomes), Break);
}

std::vector<std::string> QualityPieces(const TStatisticsSummary& S)
{
    if (S.Replies == 0) return {};
    // Format must take the name and then a double; a figure without a value becomes the name and a
    // dash.
    const auto Figure = [](const char* Name, const std::optional<double>& Value, const char* Format) {
        char Text[48];
        if (!Value) return std::string(Name) + " -";
        std::snprintf(Text, sizeof Text, Format, Name, *Value);
        return std::string(Text);
    };
    char Slow[64];
    std::snprintf(Slow, sizeof Slow, "slow %.2f%% (> %g ms)", S.SlowPercent, S.SlowThresholdMs);
    // QualityText joins these pieces by position, so a change of order or number must be made
    // there too.
    return {Figure(S.ExactRanks ? "p99" : "~p99", S.Percentile99, "%s %.3f"),
            Figure("sd", S.StandardDeviation, "%s %.3f"), Figure("mdiff", S.MeanDifference, "%s %.3f") + " ms",
            Slow, Figure("MOS", S.Mos, "%s %.2f")};
}

std::string QualityText(const TStatisticsSummary& S)
{
    const std::vector<std::string> P = QualityPieces(S);
    // An empty list means no reply came, and it has no pieces to index.
    if (P.empty()) return {};
    return P[0] + ' ' + P[1] + ' ' + P[2] + ", " + P[3] + ", " + P[4];
}

std::string RunBriefText(const TStatisticsSummary& S, char Break)
{
    char Text[160];
    if (S.Outcomes == 0) return {};
    if (S.Replies == 0) {
        std::snprintf(Text, sizeof Text, "all %zu: no reply, loss %.2f%%", S.Outcomes, S.LossPercent);
        return Text;
    }
    // Only the percentile can carry the "~" mark, as the average is not a rank.
    std::snprintf(Text, sizeof Text, "all %zu: avg %.3f%c%sp95 %.3f loss %.2f%%", S.Outcomes, S.Average, Break,
                  S.ExactRanks ? "" : "~", S.Percentile95, S.LossPercent);
    return Text;
}

}  // namespace harrowmark::app
