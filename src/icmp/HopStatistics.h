#pragma once
// The figures of one hop of a path: probes sent, answers, and the round-trip
// times of the answers in microseconds. Invariants: Received <= Sent; the
// times are meaningful only when Received > 0; Jitter is the mean absolute
// difference between the round-trip times of consecutive answers.

#include <cstdint>

namespace harrowmark::icmp {

class THopStatistics {
public:
    void ProbeSent() noexcept { ++FSent; }
    // An answer to a probe counted by ProbeSent, after RoundTripUs.
    void Answered(std::int64_t RoundTripUs) noexcept;

    std::uint32_t Sent() const noexcept { return FSent; }
    std::uint32_t Received() const noexcept { return FReceived; }
    // Lost probes in percent of those sent; 0 before any was sent.
    double LossPercent() const noexcept;
    std::int64_t LastUs() const noexcept { return FLast; }
    std::int64_t MinUs() const noexcept { return FMin; }
    std::int64_t MaxUs() const noexcept { return FMax; }
    std::int64_t MeanUs() const noexcept;
    std::int64_t JitterUs() const noexcept;

private:
    std::uint32_t FSent = 0;
    std::uint32_t FReceived = 0;
    std::int64_t FLast = 0;
    std::int64_t FMin = 0;
    std::int64_t FMax = 0;
    std::int64_t FTotal = 0;
    std::int64_t FJitterTotal = 0;
};

}  // namespace harrowmark::icmp
