#pragma once
// The outcomes of a log read back, kept compact enough for a year at one
// probe a second (31.5 million) in about 2 bytes each: in blocks of
// BlockOutcomes, each block a run of bytes holding per outcome the change of
// the step from the previous outcome (milliseconds, zigzag varint: 1 byte
// while probes keep their pace) and the round trip (varint of ms + 1, 0 for
// an outcome without a reply: 1 byte below 127 ms). The log keeps round
// trips in whole milliseconds and stamps to the millisecond, so nothing is
// lost: Outcome(I) is exactly what was appended.
//
// Invariants: Count() outcomes were appended, in stamp order (a stamp before
// its predecessor is kept, but LowerBound then finds some place near it);
// block B holds outcomes [B * BlockOutcomes, ...) and starts at its first
// outcome's stamp with a step of 0; a block's bytes never straddle two
// chunks, so it decodes from one pointer.
//
// Not thread-safe.

#include "app/core/WindowStatistics.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace harrowmark::app {

struct TStoredOutcome {
    double Stamp = 0;  // table stamp, ms
    TOutcomeSample Outcome;
};

class TOutcomeStore {
public:
    static constexpr std::size_t BlockOutcomes = 256;

    void Append(double Stamp, const TOutcomeSample& Outcome);
    void Clear();
    std::size_t Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }
    TStoredOutcome Outcome(std::size_t Index) const;
    // The first outcome at or after Stamp (Count() when none is).
    std::size_t LowerBound(double Stamp) const;
    // Calls Visit(const TStoredOutcome&) for outcomes [First, Last), in order.
    template <typename TVisit>
    void ForEach(std::size_t First, std::size_t Last, TVisit&& Visit) const;
    // The bytes held, the vectors' spare capacity included.
    std::size_t MemoryBytes() const;

private:
    static constexpr std::size_t ChunkBytes = 64 * 1024;
    // An outcome takes at most 10 + 5 bytes.
    static constexpr std::size_t BlockBytesAtMost = BlockOutcomes * 15;

    struct TBlock {
        double FirstStamp;
        const std::uint8_t* Bytes;
    };
    // Decodes outcomes of one block in turn.
    class TDecoder {
    public:
        explicit TDecoder(const TBlock& Block) : FAt(Block.Bytes), FStamp(Block.FirstStamp) {}
        TStoredOutcome Next();

    private:
        const std::uint8_t* FAt;
        double FStamp;
        std::int64_t FStep = 0;
    };

    void Put(std::uint64_t Value);

    std::vector<std::unique_ptr<std::uint8_t[]>> FChunks;
    std::vector<TBlock> FBlocks;
    std::size_t FChunkUsed = ChunkBytes;  // of the last chunk
    std::size_t FCount = 0;
    double FLastStamp = 0;
    std::int64_t FLastStep = 0;
};

template <typename TVisit>
void TOutcomeStore::ForEach(std::size_t First, std::size_t Last, TVisit&& Visit) const
{
    Last = std::min(Last, FCount);
    for (std::size_t Index = First; Index < Last;) {
        TDecoder Decoder(FBlocks[Index / BlockOutcomes]);
        std::size_t I = Index - Index % BlockOutcomes;
        for (; I < Index; ++I) Decoder.Next();
        const std::size_t BlockEnd = std::min(Last, I - I % BlockOutcomes + BlockOutcomes);
        for (; I < BlockEnd; ++I) Visit(Decoder.Next());
        Index = BlockEnd;
    }
}

}  // namespace harrowmark::app
