/*
 * Builds key formats and orders two keys under them. When PlainBytes is set, CompareKeys is one
 * memcmp over KeySize bytes; otherwise it walks the segments and each one picks byte or collation
 * order. The flag is derived, so RecomputePlain must run again after Segments or Collation change
 * and before the next comparison.
 */
#include "db/engine/index/KeyFormat.h"

#include <algorithm>
#include <cstring>

namespace cairn {

TKeyFormat TKeyFormat::Plain(std::uint16_t KeySize, bool Unique, std::uint8_t Compression, bool NoKeyStatistics)
{
    TKeyFormat Format;
    Format.KeySize = KeySize;
    Format.KeyUnique = Unique;
    Format.KeyCompressionType = Compression;
    Format.NoKeyStatistics = NoKeyStatistics;
    return Format;
}

TKeyFormat TKeyFormat::FullText(const TLocaleCharMap* Collation)
{
    TKeyFormat Format = Plain(FullTextKeySize, false, kcFull, true);
    // These two cover 64 bytes; CompareKeys compares what is left of the key as its raw tail.
    Format.Segments = {{3, false, false, true}, {61, false, true, true}};
    Format.Collation = Collation;
    Format.RecomputePlain();
    return Format;
}

void TKeyFormat::RecomputePlain()
{
    // A collated segment without a collation still counts as plain, and so does an empty segment
    // list.
    PlainBytes = std::none_of(Segments.begin(), Segments.end(), [this](const TKeySegment& Segment) {
        return Segment.Descending || (Segment.Collated && Collation);
    });
}

namespace {

int CompareBytes(const std::uint8_t* A, const std::uint8_t* B, std::size_t Length)
{
    const int Result = Length == 0 ? 0 : std::memcmp(A, B, Length);
    return Result < 0 ? -1 : (Result > 0 ? 1 : 0);
}

std::string_view ZeroTerminated(const std::uint8_t* P, std::size_t Length)
{
    const auto* Text = reinterpret_cast<const char*>(P);
    return std::string_view(Text, strnlen(Text, Length));
}

int CompareSegment(const TKeyFormat& Format, const TKeySegment& Segment, const std::uint8_t* A,
                   const std::uint8_t* B, std::size_t Length)
{
    if (!Segment.Collated || !Format.Collation) return CompareBytes(A, B, Length);
    std::size_t TextStart = 0;
    if (!Segment.RawIndicator) {
        if (A[0] != B[0]) return A[0] < B[0] ? -1 : 1;
        TextStart = 1;
    }
    // Text ends at its first zero byte, so whatever follows that byte in the segment cannot affect
    // the order.
    const int Result = Format.Collation->Compare(ZeroTerminated(A + TextStart, Length - TextStart),
                                                 ZeroTerminated(B + TextStart, Length - TextStart));
    return Result < 0 ? -1 : (Result > 0 ? 1 : 0);
}

}  // namespace

int CompareKeys(const TKeyFormat& Format, const std::uint8_t* A, const std::uint8_t* B)
{
    if (Format.PlainBytes) return CompareBytes(A, B, Format.KeySize);
    std::size_t Position = 0;
    for (const TKeySegment& Segment : Format.Segments) {
        if (Position >= Format.KeySize) break;
        // Cuts a segment at the key's end: with KeySize 10 and two segments of 8, the second
        // compares 2 bytes.
        const std::size_t Length = std::min<std::size_t>(Segment.Length, Format.KeySize - Position);
        int Result = CompareSegment(Format, Segment, A + Position, B + Position, Length);
        if (Segment.Descending) Result = -Result;
        if (Result != 0) return Result;
        Position += Length;
    }
    // Bytes past the last segment break ties in ascending order, even after descending segments.
    return CompareBytes(A + Position, B + Position, Format.KeySize - Position);
}

}  // namespace cairn
