#include "db/engine/core/Md5Lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace cairn {

namespace {

// Sixteen 32-bit lanes, more than one vector register holds: the compiler
// splits each operation, which leaves it independent chains to interleave
// while one step waits for the last. Values of this type never cross a
// function boundary, so no calling convention depends on the vector
// extensions built in.
typedef std::uint32_t TLanes __attribute__((vector_size(Md5LaneCount * sizeof(std::uint32_t))));

constexpr std::size_t BlockSize = 64;
constexpr std::size_t StepCount = 64;

// The sine constants of the 64 steps.
const std::array<std::uint32_t, StepCount>& StepConstants()
{
    static const std::array<std::uint32_t, StepCount> Constants = [] {
        std::array<std::uint32_t, StepCount> K{};
        for (std::size_t I = 0; I < K.size(); ++I)
            K[I] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(static_cast<double>(I + 1))) * 4294967296.0));
        return K;
    }();
    return Constants;
}

constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

std::uint32_t ReadLe32(const std::uint8_t* Bytes)
{
    return static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
           static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
}

// The last block or two of every message of Length bytes: its last bytes,
// then the padding and the bit length, which all the lanes share.
class TMessageTail {
public:
    explicit TMessageTail(std::size_t Length)
        : FWholeBlocks(Length / BlockSize), FRest(Length % BlockSize),
          FTailBlocks(FRest + 1 + 8 <= BlockSize ? 1 : 2)
    {
        FPadding[FRest] = 0x80;
        const std::uint64_t Bits = static_cast<std::uint64_t>(Length) * 8;
        for (std::size_t I = 0; I < 8; ++I)
            FPadding[FTailBlocks * BlockSize - 8 + I] = static_cast<std::uint8_t>(Bits >> (8 * I));
    }
    std::size_t Blocks() const { return FWholeBlocks + FTailBlocks; }
    std::size_t WholeBlocks() const { return FWholeBlocks; }
    // The tail of Message, written over a copy of the padding.
    void Fill(const std::uint8_t* Message, std::array<std::uint8_t, 2 * BlockSize>& Tail) const
    {
        Tail = FPadding;
        std::copy_n(Message + FWholeBlocks * BlockSize, FRest, Tail.begin());
    }

private:
    std::size_t FWholeBlocks, FRest, FTailBlocks;
    std::array<std::uint8_t, 2 * BlockSize> FPadding{};
};

// The 64 steps on one block of every lane. Built a second time for
// processors with wider vectors, picked when the program is loaded.
__attribute__((target_clones("avx2", "default"))) void Compress(TLanes (&State)[4], const TLanes (&Words)[16])
{
    const std::array<std::uint32_t, StepCount>& K = StepConstants();
    TLanes A = State[0], B = State[1], C = State[2], D = State[3];
    // Four rounds of sixteen steps; each round mixes B, C and D its own way
    // and takes the words in its own order.
#pragma GCC unroll 64
    for (std::size_t Step = 0; Step < StepCount; ++Step) {
        const std::size_t Round = Step / 16;
        TLanes Mixed;
        std::size_t Word;
        if (Round == 0) {
            Mixed = D ^ (B & (C ^ D));
            Word = Step;
        } else if (Round == 1) {
            Mixed = C ^ (D & (B ^ C));
            Word = (5 * Step + 1) % 16;
        } else if (Round == 2) {
            Mixed = B ^ C ^ D;
            Word = (3 * Step + 5) % 16;
        } else {
            Mixed = C ^ (B | ~D);
            Word = (7 * Step) % 16;
        }
        const TLanes Sum = A + Mixed + Words[Word] + K[Step];
        const int Shift = Shifts[Round][Step % 4];
        A = D;
        D = C;
        C = B;
        B = B + ((Sum << Shift) | (Sum >> (32 - Shift)));
    }
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
}

}  // namespace

void Md5Lanes(std::span<const std::uint8_t* const> Messages, std::size_t Length, std::span<TMd5Digest> Digests)
{
    if (Messages.empty()) return;
    // Lanes without a message of their own hash the first one again.
    const TMessageTail Tail(Length);
    std::array<const std::uint8_t*, Md5LaneCount> Message{};
    std::array<std::array<std::uint8_t, 2 * BlockSize>, Md5LaneCount> Tails;
    for (std::size_t Lane = 0; Lane < Md5LaneCount; ++Lane) {
        Message[Lane] = Messages[Lane < Messages.size() ? Lane : 0];
        Tail.Fill(Message[Lane], Tails[Lane]);
    }
    TLanes State[4];
    const std::uint32_t Initial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (std::size_t I = 0; I < 4; ++I) State[I] = TLanes{} + Initial[I];  // in every lane
    for (std::size_t Block = 0; Block < Tail.Blocks(); ++Block) {
        // Gathered as plain words first: writing one lane of a vector at a
        // time makes some compilers load and store the whole vector each time.
        std::uint32_t LaneWords[16][Md5LaneCount];
        for (std::size_t Lane = 0; Lane < Md5LaneCount; ++Lane) {
            const std::uint8_t* Bytes = Block < Tail.WholeBlocks()
                                            ? Message[Lane] + Block * BlockSize
                                            : Tails[Lane].data() + (Block - Tail.WholeBlocks()) * BlockSize;
            for (std::size_t Word = 0; Word < 16; ++Word) LaneWords[Word][Lane] = ReadLe32(Bytes + 4 * Word);
        }
        TLanes Words[16];
        std::memcpy(Words, LaneWords, sizeof Words);
        Compress(State, Words);
    }
    for (std::size_t Lane = 0; Lane < Messages.size(); ++Lane)
        for (std::size_t I = 0; I < 4; ++I)
            for (std::size_t Byte = 0; Byte < 4; ++Byte)
                Digests[Lane][4 * I + Byte] = static_cast<std::uint8_t>(State[I][Lane] >> (8 * Byte));
}

}  // namespace cairn
