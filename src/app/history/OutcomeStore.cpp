/*
 * Packs outcomes into byte runs and decodes them again. Append and the decoder mirror each other:
 * both keep a running stamp and step, start each block from its first stamp with step 0, and
 * handle the step's change before the round trip. A change to one side's order or starting state
 * needs the same change in the other.
 */
#include "app/history/OutcomeStore.h"

#include <algorithm>
#include <cmath>

namespace harrowmark::app {

namespace {

// Maps 0, -1, 1, -2 to 0, 1, 2, 3, so that small changes of either sign stay short as varints.
std::uint64_t ZigZag(std::int64_t Value)
{
    return (static_cast<std::uint64_t>(Value) << 1) ^ static_cast<std::uint64_t>(Value >> 63);
}

std::int64_t UnZigZag(std::uint64_t Value)
{
    return static_cast<std::int64_t>(Value >> 1) ^ -static_cast<std::int64_t>(Value & 1);
}

// Reads seven bits per byte, lowest first, until a byte without the high bit, and leaves At on the
// next value: 0xAC 0x02 is 44 + (2 << 7) = 300.
std::uint64_t GetVarint(const std::uint8_t*& At)
{
    std::uint64_t Value = 0;
    for (int Shift = 0;; Shift += 7) {
        const std::uint8_t Byte = *At++;
        Value |= static_cast<std::uint64_t>(Byte & 0x7F) << Shift;
        if (!(Byte & 0x80)) return Value;
    }
}

}  // namespace

void TOutcomeStore::Put(std::uint64_t Value)
{
    std::uint8_t* At = FChunks.back().get() + FChunkUsed;
    while (Value >= 0x80) {
        *At++ = static_cast<std::uint8_t>(Value | 0x80);
        Value >>= 7;
    }
    *At++ = static_cast<std::uint8_t>(Value);
    FChunkUsed = static_cast<std::size_t>(At - FChunks.back().get());
}

void TOutcomeStore::Append(double Stamp, const TOutcomeSample& Outcome)
{
    const double Whole = std::round(Stamp);
    if (FCount % BlockOutcomes == 0) {
        // A block starts only where its largest possible size still fits. FChunkUsed begins at
        // ChunkBytes, so the first append allocates a chunk as well.
        if (ChunkBytes - FChunkUsed < BlockBytesAtMost) {
            FChunks.push_back(std::make_unique<std::uint8_t[]>(ChunkBytes));
            FChunkUsed = 0;
        }
        FBlocks.push_back({Whole, FChunks.back().get() + FChunkUsed});
        FLastStamp = Whole;
        FLastStep = 0;
    }
    const auto Step = static_cast<std::int64_t>(Whole - FLastStamp);
    // Stamps 1000 ms apart have steps 0, 1000, 1000 and store the changes 0, 1000, 0.
    Put(ZigZag(Step - FLastStep));
    const double Ms = std::max(0.0, std::round(Outcome.RoundTripMs));
    Put(Outcome.Received ? static_cast<std::uint64_t>(Ms) + 1 : 0);
    FLastStamp = Whole;
    FLastStep = Step;
    ++FCount;
}

void TOutcomeStore::Clear()
{
    *this = TOutcomeStore();
}

TStoredOutcome TOutcomeStore::TDecoder::Next()
{
    FStep += UnZigZag(GetVarint(FAt));
    FStamp += static_cast<double>(FStep);
    const std::uint64_t Time = GetVarint(FAt);
    return {FStamp, {Time != 0, Time ? static_cast<double>(Time - 1) : 0.0}};
}

// Decodes the block from its start up to Index, so ForEach is cheaper for a run. An Index at or
// past Count() gives a default outcome.
TStoredOutcome TOutcomeStore::Outcome(std::size_t Index) const
{
    TStoredOutcome Found;
    ForEach(Index, Index + 1, [&Found](const TStoredOutcome& O) { Found = O; });
    return Found;
}

std::size_t TOutcomeStore::LowerBound(double Stamp) const
{
    // The last block starting before Stamp holds the place, or its end does.
    const auto After = std::partition_point(FBlocks.begin(), FBlocks.end(),
                                            [Stamp](const TBlock& B) { return B.FirstStamp < Stamp; });
    if (After == FBlocks.begin()) return 0;
    const auto Block = static_cast<std::size_t>(After - FBlocks.begin()) - 1;
    TDecoder Decoder(FBlocks[Block]);
    const std::size_t First = Block * BlockOutcomes, Last = std::min(FCount, First + BlockOutcomes);
    for (std::size_t I = First; I < Last; ++I) {
        if (Decoder.Next().Stamp >= Stamp) return I;
    }
    // The whole block lies before Stamp, so the place is the next block's first outcome, or
    // Count().
    return Last;
}

std::size_t TOutcomeStore::MemoryBytes() const
{
    return FChunks.size() * ChunkBytes + FChunks.capacity() * sizeof(FChunks[0]) + FBlocks.capacity() * sizeof(TBlock);
}

}  // namespace harrowmark::app
