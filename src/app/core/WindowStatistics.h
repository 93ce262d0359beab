#pragma once
// Running statistics over the last outcomes of a session: average, minimum,
// maximum, median and 95th percentile of the round-trip time, the jitter of
// consecutive round-trip times and the share of outcomes lost. The desktop
// window, the terminal front-end and the history view all take their figures
// from this one engine, so the same outcomes give the same numbers everywhere.
//
// Times are milliseconds with a fraction (microsecond resolution). Only
// replies carry a time; lost outcomes count towards the loss only.
//
// Jitter: the smoothed mean deviation of consecutive round-trip times,
// J += (|D| - J) / 16 with D the difference of one reply's time from the
// previous reply's, run over the replies in the window from J = 0.
//
// Percentiles: nearest rank (the smallest time at least P percent of the
// replies reach), so every figure is a time that was measured; the median is
// the middle time, or the mean of the two middle ones.
//
// Each outcome costs O(log n) in the window's length n: the times are kept
// ordered for the median and percentiles, and the sum and the jitter run
// along (the jitter's oldest term is taken out with the weight it has
// decayed to).
//
// Not thread-safe.

#include "app/core/OrderedTimes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace harrowmark::app {

struct TOutcomeSample {
    bool Received = false;
    double RoundTripMs = 0;
};

struct TWindowSummary {
    std::size_t Outcomes = 0;  // in the window
    std::size_t Replies = 0;
    double LossPercent = 0;
    // The time figures are 0 while the window holds no reply.
    double Average = 0;
    double Minimum = 0;
    double Maximum = 0;
    double Median = 0;
    double Percentile95 = 0;
    double Jitter = 0;
};

class TWindowStatistics {
public:
    static constexpr std::size_t DefaultWindow = 100;

    // Window: how many of the latest outcomes count (at least 1).
    explicit TWindowStatistics(std::size_t Window = DefaultWindow);

    void Add(const TOutcomeSample& Sample);
    void Clear();
    std::size_t Window() const { return FWindow; }
    TWindowSummary Summary() const;

    // A whole series at once, as the history view has it.
    static TWindowSummary Summarize(const std::vector<TOutcomeSample>& Samples);

private:
    // A sum of additions and subtractions that does not drift however many
    // outcomes pass through the window (compensated summation).
    class TRunningSum {
    public:
        void Add(double Value);
        double Value() const { return FSum + FCompensation; }

    private:
        double FSum = 0;
        double FCompensation = 0;
    };

    void DropOldest();
    void AddReply(double Time);

    // Invariants: FSamples holds the window's outcomes, oldest first, at most
    // FWindow; FTimes holds the times of its replies, tagged with running
    // reply numbers, so the oldest reply's tag is FNextTag - FTimes.Size();
    // FDeviations holds |D| of each pair of consecutive replies in the
    // window, oldest first; FSum and FJitter are their figures (both 0
    // without a reply, FJitter 0 without a pair).
    std::size_t FWindow;
    std::deque<TOutcomeSample> FSamples;
    TOrderedTimes FTimes;
    std::deque<double> FDeviations;
    std::uint64_t FNextTag = 0;
    double FLatestReply = 0;
    TRunningSum FSum;
    double FJitter = 0;
};

// The compact line the front-ends show, e.g.
// "last 100: avg 23.412 min 22.981 max 25.003 med 23.400 p95 24.870 jitter 0.312 ms, loss 2.00%";
// "last 4: no reply, nothing measured, loss 100.00%" when no reply came back,
// and "no outcomes" for an empty window. Break goes between the median and
// the 95th percentile ('\n' splits the figures into two lines of about equal
// length).
std::string WindowSummaryText(const TWindowSummary& Summary, char Break = ' ');

}  // namespace harrowmark::app
