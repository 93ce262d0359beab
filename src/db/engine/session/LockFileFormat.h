#pragma once
// The bytes of a folder's lock file (little-endian):
//
//   offset  width  field
//   0       4      update count, signed; raised on every rewrite, 2147483647 -> 1
//   4       4      list length L = 4 + sum over the entries of (name length + 1)
//   8       L - 4  entries back to back: 1 byte name length n (<= 255), n bytes
//                  of the name in 8-bit text, no terminator
//
// Nothing else is in the file. Entry k (1-based) gives its table the ID k in
// every process; entries are only ever appended.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cairn {

inline constexpr std::size_t LockFilePrefixSize = 8;
inline constexpr std::size_t MaxLockFileTables = 4096;
inline constexpr std::size_t MaxLockFileNameLength = 255;

// The count that follows Count: 2147483647 is followed by 1.
std::int32_t NextUpdateCount(std::int32_t Count);

// The encoded entries of Names (each cut to 255 bytes).
std::vector<std::uint8_t> EncodeLockFileEntries(const std::vector<std::string>& Names);

// A whole lock file: the prefix followed by the entries.
std::vector<std::uint8_t> EncodeLockFile(std::int32_t UpdateCount, const std::vector<std::string>& Names);

// The little-endian 32-bit value at Bytes[Offset..Offset+4).
std::int32_t DecodeLockFileInt(const std::uint8_t* Bytes);
void EncodeLockFileInt(std::int32_t Value, std::uint8_t* Bytes);

// The names of encoded entries; nullopt when the bytes do not split exactly
// into entries (a damaged or half-written list).
std::optional<std::vector<std::string>> DecodeLockFileEntries(const std::vector<std::uint8_t>& Entries);

// Whether a list length read from the file is possible at all.
bool ValidLockFileListLength(std::int32_t Length);

}  // namespace cairn
