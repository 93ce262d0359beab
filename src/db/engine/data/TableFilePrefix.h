#pragma once
// The 25 bytes at offset 0 that a table's data, index and BLOB files all start
// with, and the check that decides whether this engine opens such a file.
//
//   offset size field            meaning
//     0     4   UpdateStamp      +1 on every header write and stamp update
//     4     4   EmptySpace1      reserved, zero
//     8     1   VersionNum       format version, 6
//     9    16   FileSignature    MD5 digest of the engine signature text
// Integers are little-endian.

#include <cstddef>
#include <cstdint>
#include <span>

#include "db/engine/core/Md5.h"

namespace cairn {

class TBufferedFile;

inline constexpr std::size_t TableFilePrefixSize = 25;
inline constexpr std::uint8_t CurrentVersionNum = 6;

// The first fields of every table file header; the headers derive from it.
struct TTableFilePrefix {
    std::uint32_t UpdateStamp = 0;
    std::uint32_t EmptySpace1 = 0;
    std::uint8_t VersionNum = 0;
    TMd5Digest FileSignature{};

    bool operator==(const TTableFilePrefix&) const = default;
};

void EncodeTableFilePrefix(const TTableFilePrefix& Prefix, std::span<std::uint8_t, TableFilePrefixSize> Out);
TTableFilePrefix DecodeTableFilePrefix(std::span<const std::uint8_t, TableFilePrefixSize> In);

// Accepts the current format version signed with the engine's own signature
// or the default one. Otherwise raises, naming File's table, 12035 for an
// earlier version, 12036 for a later or unknown version or a foreign signature.
void CheckTableFilePrefix(const TTableFilePrefix& Prefix, const TBufferedFile& File);

}  // namespace cairn
