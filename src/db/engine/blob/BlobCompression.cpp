/*
 * Packs a BLOB value into a length prefix and a zlib stream, and unpacks it again. The prefix is
 * checked twice on the way back: for plausibility before memory is allocated, and against the real
 * output size afterwards.
 */
#include "db/engine/blob/BlobCompression.h"

#include <zlib.h>

#include <limits>

#include "db/engine/core/DataEngine.h"
#include "db/engine/data/ByteCoding.h"

namespace cairn {

namespace {

constexpr std::size_t LengthPrefixSize = 4;
// Deflate never expands better than about 1032 to 1; a larger claim is damage,
// and must not make the reader allocate it.
constexpr std::uint64_t MaxExpansion = 1032;

}  // namespace

std::vector<std::uint8_t> CompressBlobValue(TDataEngine& Engine, std::span<const std::uint8_t> Value,
                                            std::uint8_t Level)
{
    // The prefix has 32 bits, so a longer value could not record its length.
    if (Value.size() > std::numeric_limits<std::uint32_t>::max() || Level < 1 || Level > 9)
        Engine.RaiseError(CAIRN_COMPRESS);
    // Room for the worst case; compress2 then sets size to the bytes really written, and the
    // vector is cut to that.
    uLongf size = compressBound(static_cast<uLong>(Value.size()));
    std::vector<std::uint8_t> stored(LengthPrefixSize + size);
    PutU32(stored.data(), static_cast<std::uint32_t>(Value.size()));
    if (compress2(stored.data() + LengthPrefixSize, &size, Value.data(), static_cast<uLong>(Value.size()), Level) !=
        Z_OK)
        Engine.RaiseError(CAIRN_COMPRESS);
    stored.resize(LengthPrefixSize + size);
    return stored;
}

std::vector<std::uint8_t> DecompressBlobValue(TDataEngine& Engine, std::span<const std::uint8_t> Stored)
{
    if (Stored.size() < LengthPrefixSize) Engine.RaiseError(CAIRN_UNCOMPRESS);
    const std::uint32_t length = GetU32(Stored.data());
    const std::span<const std::uint8_t> stream = Stored.subspan(LengthPrefixSize);
    // A stream of 10 bytes may claim at most 10 * 1032 + 64 = 10384 bytes.
    if (length > stream.size() * MaxExpansion + 64) Engine.RaiseError(CAIRN_UNCOMPRESS);
    std::vector<std::uint8_t> value(length);
    uLongf size = length;
    uLong consumed = static_cast<uLong>(stream.size());
    // uncompress2 needs a non-null target even for an empty value.
    std::uint8_t empty = 0;
    const int result = uncompress2(value.empty() ? &empty : value.data(), &size, stream.data(), &consumed);
    // A stream that ends cleanly but yields fewer bytes than the prefix says is caught by the size
    // comparison.
    if (result != Z_OK || size != length) Engine.RaiseError(CAIRN_UNCOMPRESS);
    return value;
}

}  // namespace cairn
