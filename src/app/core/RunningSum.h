#pragma once
// A sum of additions and subtractions that does not drift however many
// values pass through it (compensated summation: the rounding error of each
// addition is carried along), and the sample standard deviation from such
// sums of values and of their squares.
// Not thread-safe.

#include <cmath>
#include <cstddef>
#include <optional>

namespace harrowmark::app {

class TRunningSum {
public:
    void Add(double Value)
    {
        const double Total = FSum + Value;
        FCompensation += std::abs(FSum) >= std::abs(Value) ? (FSum - Total) + Value : (Value - Total) + FSum;
        FSum = Total;
    }
    double Value() const { return FSum + FCompensation; }
    // Both parts, so a difference of two large sums keeps its small digits.
    long double Precise() const { return static_cast<long double>(FSum) + FCompensation; }

private:
    double FSum = 0;
    double FCompensation = 0;
};

// (sum of squares - sum^2 / n) / (n - 1), its root; none below two values.
// Values all equal (Range: their maximum minus their minimum is 0) give 0
// exactly, where the two sums of inexact squares could leave a trace.
inline std::optional<double> SampleStandardDeviation(std::size_t Count, const TRunningSum& Sum,
                                                     const TRunningSum& Squares, double Range)
{
    if (Count < 2) return std::nullopt;
    if (Range == 0) return 0.0;
    const long double N = static_cast<long double>(Count);
    const long double Total = Sum.Precise();
    const long double Spread = Squares.Precise() - Total * Total / N;
    // Rounding may leave a spread of equal values a hair below 0.
    return static_cast<double>(std::sqrt(std::max(Spread, 0.0L) / (N - 1)));
}

}  // namespace harrowmark::app
