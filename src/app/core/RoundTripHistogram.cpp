#include "app/core/RoundTripHistogram.h"

#include <bit>
#include <cmath>

namespace harrowmark::app {

namespace {

constexpr double TopMs = 1e6;  // 1000 s: longer than any timeout

const double LogStep = std::log1p(TRoundTripHistogram::Width);

}  // namespace

const std::size_t TRoundTripHistogram::BucketCount =
    static_cast<std::size_t>(std::ceil(std::log(TopMs / BaseMs) / LogStep));

TRoundTripHistogram::TRoundTripHistogram() : FTree(BucketCount + 1, 0) {}

std::size_t TRoundTripHistogram::BucketOf(double TimeMs)
{
    // NaN and negatives too land in bucket 0.
    if (!(TimeMs > BaseMs)) return 0;
    const double Index = std::floor(std::log(TimeMs / BaseMs) / LogStep);
    return Index >= static_cast<double>(BucketCount - 1) ? BucketCount - 1 : static_cast<std::size_t>(Index);
}

double TRoundTripHistogram::MiddleOf(std::size_t Bucket)
{
    return BaseMs * std::exp((static_cast<double>(Bucket) + 0.5) * LogStep);
}

void TRoundTripHistogram::Add(double TimeMs)
{
    for (std::size_t I = BucketOf(TimeMs) + 1; I < FTree.size(); I += I & (~I + 1)) ++FTree[I];
    ++FCount;
}

double TRoundTripHistogram::AtRank(std::uint64_t Rank) const
{
    // The first bucket whose running count passes Rank: descend the tree
    // from its highest power of two.
    std::size_t Position = 0;
    std::uint64_t Below = Rank;
    for (std::size_t Step = std::bit_floor(FTree.size() - 1); Step > 0; Step /= 2) {
        const std::size_t Next = Position + Step;
        if (Next < FTree.size() && FTree[Next] <= Below) {
            Position = Next;
            Below -= FTree[Next];
        }
    }
    return MiddleOf(Position);  // Position + 1 is the 1-based bucket
}

}  // namespace harrowmark::app
