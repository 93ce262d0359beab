/*
 * Keeps a pyramid of buckets over the outcomes and answers range queries from it. Append fills the
 * open leaf and, when that is complete, passes merged buckets up the levels. Summarize computes
 * short ranges from the store itself; for long ones it adds up raw ends and the widest buckets
 * that fit between them, then reads percentiles from the combined histogram. The store and the
 * summary must be fed the same outcomes in the same order, as bucket positions are used as store
 * indexes.
 */
#include "app/history/OutcomeSummary.h"

#include "app/core/StatisticsSummary.h"

#include <algorithm>
#include <cmath>

namespace harrowmark::app {

namespace {

constexpr std::size_t ExactBins = 16;

}  // namespace

// Above the exact bins the index grows by 4 per doubling: 20 ms gives 16 + floor(4 * log2(1.25)) =
// 17, a bin from about 19.0 to 22.6 ms. The last bin also takes every longer time.
std::size_t TOutcomeSummary::BinOf(double Ms)
{
    if (Ms < ExactBins) return static_cast<std::size_t>(std::max(Ms, 0.0));
    const auto Bin = ExactBins + static_cast<std::size_t>(4 * std::log2(Ms / ExactBins));
    return std::min(Bin, Bins - 1);
}

double TOutcomeSummary::BinLow(std::size_t Bin)
{
    if (Bin < ExactBins) return static_cast<double>(Bin);
    return ExactBins * std::exp2(static_cast<double>(Bin - ExactBins) / 4);
}

// 1024 outcomes at level 0, 16384 at level 1, 262144 at level 2.
std::size_t TOutcomeSummary::Span(std::size_t Level)
{
    std::size_t Span = LeafOutcomes;
    for (std::size_t L = 0; L < Level; ++L) Span *= Fan;
    return Span;
}

template <typename TCount>
void TOutcomeSummary::TBucket<TCount>::Add(const TOutcomeSample& Outcome)
{
    ++Outcomes;
    if (!Outcome.Received) {
        ++Lost;
        return;
    }
    const auto Ms = static_cast<float>(Outcome.RoundTripMs);
    // Outcomes already includes this one, so a difference of 1 means the first reply. It must
    // replace the initial 0, which would otherwise remain the minimum.
    const bool First = Outcomes - Lost == 1;
    Minimum = First ? Ms : std::min(Minimum, Ms);
    Maximum = First ? Ms : std::max(Maximum, Ms);
    ++Histogram[BinOf(Outcome.RoundTripMs)];
}

template <typename TCount>
template <typename TOther>
void TOutcomeSummary::TBucket<TCount>::Add(const TBucket<TOther>& Other)
{
    // A bucket without replies has a Minimum of 0 that is no measurement, so only its counts are
    // added.
    if (Other.Outcomes == Other.Lost) {
        Outcomes += Other.Outcomes;
        Lost += Other.Lost;
        return;
    }
    // Taken before the counts change, as it asks whether this bucket had replies until now.
    const bool First = Outcomes == Lost;
    Minimum = First ? Other.Minimum : std::min(Minimum, Other.Minimum);
    Maximum = First ? Other.Maximum : std::max(Maximum, Other.Maximum);
    Outcomes += Other.Outcomes;
    Lost += Other.Lost;
    for (std::size_t B = 0; B < Bins; ++B) Histogram[B] += Other.Histogram[B];
}

template <typename TLevel>
TOutcomeSummary::TWide TOutcomeSummary::Merged(const TLevel& Level)
{
    TWide Whole;
    // Takes the level's last Fan buckets, so callers merge only when its size is a nonzero
    // multiple of Fan.
    for (auto It = Level.end() - static_cast<std::ptrdiff_t>(Fan); It != Level.end(); ++It) Whole.Add(*It);
    return Whole;
}

void TOutcomeSummary::Append(const TOutcomeSample& Outcome)
{
    FOpen.Add(Outcome);
    ++FCount;
    if (FOpen.Outcomes < LeafOutcomes) return;
    FLeaves.push_back(FOpen);
    FOpen = TLeaf();
    // A level's Fan-th bucket completes one of the level above.
    if (FLeaves.size() % Fan) return;
    if (FUpper.empty()) FUpper.emplace_back();
    FUpper[0].push_back(Merged(FLeaves));
    // Works like a carry in base Fan: the 256th leaf completes the 16th bucket of level 1, and
    // that the first of level 2. Each level tested has just received a bucket, so its size is
    // never 0 here.
    for (std::size_t L = 0; FUpper[L].size() % Fan == 0; ++L) {
        if (FUpper.size() == L + 1) FUpper.emplace_back();
        FUpper[L + 1].push_back(Merged(FUpper[L]));
    }
}

TColumnSummary TOutcomeSummary::Exact(const TOutcomeStore& Store, std::size_t First, std::size_t Last)
{
    TColumnSummary Column;
    // One buffer for every column a paint asks for.
    thread_local std::vector<double> Times;
    Times.clear();
    Store.ForEach(First, Last, [&](const TStoredOutcome& O) {
        ++Column.Outcomes;
        if (O.Outcome.Received) Times.push_back(O.Outcome.RoundTripMs);
    });
    Column.Lost = Column.Outcomes - Times.size();
    if (Times.empty()) return Column;
    const std::size_t N = Times.size();
    // Each selection leaves the times above its rank above it, so the next
    // (higher) rank is selected among those alone.
    const auto At = [&](std::size_t From, std::size_t Rank) {
        std::nth_element(Times.begin() + static_cast<std::ptrdiff_t>(From), Times.begin() + static_cast<std::ptrdiff_t>(Rank),
                         Times.end());
        return Times[Rank];
    };
    Column.Minimum = *std::min_element(Times.begin(), Times.end());
    Column.Maximum = *std::max_element(Times.begin(), Times.end());
    const std::size_t Low = NearestRankIndex(N, 5), High = NearestRankIndex(N, 95);
    // Ranks must be asked for in rising order, each search starting at the rank before. With 10
    // replies the median is the mean of ranks 4 and 5.
    Column.Low = At(0, Low);
    if (N % 2) {
        Column.Median = At(Low, N / 2);
    } else {
        const double Lower = At(Low, N / 2 - 1);
        Column.Median = (Lower + At(N / 2, N / 2)) / 2;
    }
    Column.High = At(N / 2, High);
    return Column;
}

TColumnSummary TOutcomeSummary::FromBucket(const TWide& Bucket)
{
    TColumnSummary Column{Bucket.Outcomes, Bucket.Lost};
    const std::size_t N = Column.Replies();
    if (N == 0) return Column;
    Column.Minimum = Bucket.Minimum;
    Column.Maximum = Bucket.Maximum;
    const auto At = [&](std::size_t Rank) {
        std::size_t Below = 0, Bin = 0;
        while (Below + Bucket.Histogram[Bin] <= Rank) Below += Bucket.Histogram[Bin++];
        // Below ExactBins the bin's low edge is the whole millisecond itself. Above, with Rank 5,
        // Below 4 and 4 replies in bin 17, the share is 1.5 / 4 and the result about 19.0 + 0.375
        // * 3.6 = 20.4 ms.
        double Ms = BinLow(Bin);
        if (Bin >= ExactBins) {
            // Spread the bin's replies evenly across it, by rank.
            const double Share = (static_cast<double>(Rank - Below) + 0.5) / Bucket.Histogram[Bin];
            Ms += (BinLow(Bin + 1) - Ms) * Share;
        }
        // Placement within a bin can land outside the times really seen, so the exact extremes
        // bound it.
        return std::clamp(Ms, Column.Minimum, Column.Maximum);
    };
    Column.Low = At(NearestRankIndex(N, 5));
    Column.High = At(NearestRankIndex(N, 95));
    Column.Median = N % 2 ? At(N / 2) : (At(N / 2) + At(N / 2 - 1)) / 2;
    return Column;
}

TColumnSummary TOutcomeSummary::Summarize(const TOutcomeStore& Store, std::size_t First, std::size_t Last) const
{
    Last = std::min(Last, FCount);
    if (First >= Last) return {};
    if (Last - First <= ExactOutcomes) return Exact(Store, First, Last);
    TWide Sum;
    const auto Raw = [&](std::size_t From, std::size_t To) {
        Store.ForEach(From, To, [&](const TStoredOutcome& O) { Sum.Add(O.Outcome); });
    };
    // The first leaf boundary at or after First. For [1000, 40000) the sum takes 24 raw outcomes,
    // 15 leaves, one level 1 bucket from 16384, 7 leaves and 64 raw outcomes.
    std::size_t At = std::min(Last, (First + LeafOutcomes - 1) / LeafOutcomes * LeafOutcomes);
    Raw(First, At);
    while (At + LeafOutcomes <= Last && At / LeafOutcomes < FLeaves.size()) {
        std::size_t Level = 0;
        // Climbs while the next level has a complete bucket that starts exactly at At and ends by
        // Last, so no outcome is counted twice or from outside the range.
        while (Level + 1 < Levels() && At % Span(Level + 1) == 0 && At + Span(Level + 1) <= Last &&
               At / Span(Level + 1) < LevelSize(Level + 1)) {
            ++Level;
        }
        if (Level == 0) {
            Sum.Add(FLeaves[At / LeafOutcomes]);
        } else {
            Sum.Add(FUpper[Level - 1][At / Span(Level)]);
        }
        At += Span(Level);
    }
    Raw(At, Last);
    return FromBucket(Sum);
}

std::size_t TOutcomeSummary::MemoryBytes() const
{
    std::size_t Bytes = FLeaves.capacity() * sizeof(TLeaf) + FUpper.capacity() * sizeof(FUpper[0]);
    for (const auto& Level : FUpper) Bytes += Level.capacity() * sizeof(TWide);
    return Bytes;
}

}  // namespace harrowmark::app
