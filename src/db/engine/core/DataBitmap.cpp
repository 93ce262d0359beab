/*
 * Stores a set of bits in 64-bit words, bit n being bit n % 64 of word n / 64, and grows when a
 * bit beyond the size is set. Resize is the one place where the size and the word count change,
 * which keeps the two in step. Resize and SetAll could leave bits set above the size, so both end
 * in ClearTail; counting, searching and comparing can then work on whole words.
 */
#include "db/engine/core/DataBitmap.h"

#include <algorithm>
#include <bit>

namespace cairn {

TDataBitmap::TDataBitmap(std::size_t Size)
{
    Resize(Size);
}

void TDataBitmap::Resize(std::size_t Size)
{
    FSize = Size;
    // Rounds up: 70 bits give (70 + 63) / 64 = 2 words, and ClearTail then keeps only the low 6
    // bits of the second.
    FWords.resize((Size + WordBits - 1) / WordBits, 0);
    ClearTail();
}

// Keeps the unused bits of the last word clear, which Count, FindNext and
// operator== rely on.
void TDataBitmap::ClearTail()
{
    const std::size_t used = FSize % WordBits;
    // A multiple of 64 has no spare bits. The test also keeps back() off an empty vector when the
    // size is 0.
    if (used != 0)
        FWords.back() &= (std::uint64_t{1} << used) - 1;
}

bool TDataBitmap::Test(std::size_t Bit) const
{
    return Bit < FSize && (FWords[Bit / WordBits] >> (Bit % WordBits) & 1) != 0;
}

void TDataBitmap::Set(std::size_t Bit)
{
    if (Bit >= FSize)
        Resize(Bit + 1);
    FWords[Bit / WordBits] |= std::uint64_t{1} << (Bit % WordBits);
}

void TDataBitmap::Clear(std::size_t Bit)
{
    if (Bit < FSize)
        FWords[Bit / WordBits] &= ~(std::uint64_t{1} << (Bit % WordBits));
}

void TDataBitmap::SetAll()
{
    std::fill(FWords.begin(), FWords.end(), ~std::uint64_t{0});
    ClearTail();
}

void TDataBitmap::ClearAll()
{
    std::fill(FWords.begin(), FWords.end(), 0);
}

std::size_t TDataBitmap::Count() const
{
    std::size_t count = 0;
    for (const std::uint64_t word : FWords)
        count += static_cast<std::size_t>(std::popcount(word));
    return count;
}

bool TDataBitmap::Any() const
{
    return std::any_of(FWords.begin(), FWords.end(), [](std::uint64_t w) { return w != 0; });
}

std::optional<std::size_t> TDataBitmap::FindNext(std::size_t From) const
{
    if (From >= FSize)
        return std::nullopt;
    std::size_t index = From / WordBits;
    // Masks off the bits below From: for From = 70 the second word loses its bits 0 to 5.
    std::uint64_t word = FWords[index] & (~std::uint64_t{0} << (From % WordBits));
    while (word == 0) {
        if (++index == FWords.size())
            return std::nullopt;
        word = FWords[index];
    }
    return index * WordBits + static_cast<std::size_t>(std::countr_zero(word));
}

std::optional<std::size_t> TDataBitmap::FindPrevious(std::size_t From) const
{
    if (FSize == 0)
        return std::nullopt;
    From = std::min(From, FSize - 1);
    std::size_t index = From / WordBits;
    // Shifting left and back drops the bits above From: for From = 70 the shift is 57, which
    // leaves bits 0 to 6.
    const std::size_t shift = WordBits - 1 - From % WordBits;
    std::uint64_t word = FWords[index] << shift >> shift;
    while (word == 0) {
        // Compares before the decrement, so the search ends at word 0 and the wrapped unsigned
        // index is not used.
        if (index-- == 0)
            return std::nullopt;
        word = FWords[index];
    }
    return index * WordBits + WordBits - 1 - static_cast<std::size_t>(std::countl_zero(word));
}

void TDataBitmap::AndWith(const TDataBitmap& Other)
{
    if (Other.FSize > FSize)
        Resize(Other.FSize);
    // Words past the end of Other count as clear, so they become 0 here.
    for (std::size_t i = 0; i < FWords.size(); ++i)
        FWords[i] &= i < Other.FWords.size() ? Other.FWords[i] : 0;
}

void TDataBitmap::OrWith(const TDataBitmap& Other)
{
    if (Other.FSize > FSize)
        Resize(Other.FSize);
    for (std::size_t i = 0; i < Other.FWords.size(); ++i)
        FWords[i] |= Other.FWords[i];
}

}  // namespace cairn
