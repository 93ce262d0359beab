/*
 * Rates a voice path from round trip, jitter and loss, then maps that rating to an opinion score;
 * EstimatedMos chains the two steps.
 */
#include "app/core/VoiceQuality.h"

#include <algorithm>

namespace harrowmark::app {

double RatingFactor(double MeanRoundTripMs, double JitterMs, double LossPercent)
{
    const double Delay = MeanRoundTripMs / 2 + 2 * JitterMs;
    // A round trip of 100 ms with 5 ms jitter gives a Delay of 60 and an impairment of 1.44;
    // without loss the rating is 91.76.
    const double DelayImpairment = 0.024 * Delay + (Delay > 177.3 ? 0.11 * (Delay - 177.3) : 0.0);
    const double Loss = std::clamp(LossPercent, 0.0, 100.0);
    const double LossImpairment = 95 * Loss / (Loss + 25.1);
    return 93.2 - DelayImpairment - LossImpairment;
}

double MosOfRating(double R)
{
    if (R < 0) return 1;
    if (R > 100) return 4.5;
    return 1 + 0.035 * R + R * (R - 60) * (100 - R) * 7e-6;
}

double EstimatedMos(double MeanRoundTripMs, double JitterMs, double LossPercent)
{
    return MosOfRating(RatingFactor(MeanRoundTripMs, JitterMs, LossPercent));
}

}  // namespace harrowmark::app
