/*
 * Keeps running totals per answer, so mean and jitter need no stored samples.
 */
#include "icmp/HopStatistics.h"

#include <algorithm>
#include <cstdlib>

namespace harrowmark::icmp {

void THopStatistics::Answered(std::int64_t RoundTripUs) noexcept
{
    RoundTripUs = std::max<std::int64_t>(RoundTripUs, 0);
    if (FReceived == 0) {
        FMin = FMax = RoundTripUs;
    } else {
        FMin = std::min(FMin, RoundTripUs);
        FMax = std::max(FMax, RoundTripUs);
        // Answers of 100, 140 and 120 us add 40 and 20; JitterUs divides 60 by the 2 gaps, giving
        // 30.
        FJitterTotal += std::llabs(RoundTripUs - FLast);
    }
    FLast = RoundTripUs;
    FTotal += RoundTripUs;
    ++FReceived;
    // Keeps FSent - FReceived from wrapping below zero in LossPercent, both being unsigned.
    FSent = std::max(FSent, FReceived);
}

double THopStatistics::LossPercent() const noexcept
{
    return FSent == 0 ? 0.0 : 100.0 * (FSent - FReceived) / FSent;
}

std::int64_t THopStatistics::MeanUs() const noexcept
{
    return FReceived == 0 ? 0 : FTotal / FReceived;
}

std::int64_t THopStatistics::JitterUs() const noexcept
{
    return FReceived < 2 ? 0 : FJitterTotal / (FReceived - 1);
}

}  // namespace harrowmark::icmp
