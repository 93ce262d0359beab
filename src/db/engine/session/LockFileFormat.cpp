/*
 * Converts between a list of table names and the bytes of a lock file, working on memory alone and
 * keeping no state. EncodeLockFile sets the update count and list length before the bytes that
 * EncodeLockFileEntries builds. In the other direction the two integers are decoded first, the
 * length can be tested for plausibility, and the bytes after the prefix are split back into names.
 */
#include "db/engine/session/LockFileFormat.h"

#include <algorithm>
#include <limits>

namespace cairn {

// The limit is tested before adding, so the signed sum cannot overflow; zero and negative counts
// also lead to 1, so the result is at least 1.
std::int32_t NextUpdateCount(std::int32_t Count)
{
    return Count >= std::numeric_limits<std::int32_t>::max() || Count < 0 ? 1 : Count + 1;
}

void EncodeLockFileInt(std::int32_t Value, std::uint8_t* Bytes)
{
    const auto u = static_cast<std::uint32_t>(Value);
    for (int i = 0; i < 4; ++i)
        Bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t DecodeLockFileInt(const std::uint8_t* Bytes)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(Bytes[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

std::vector<std::uint8_t> EncodeLockFileEntries(const std::vector<std::string>& Names)
{
    std::vector<std::uint8_t> bytes;
    for (const std::string& name : Names) {
        // The length has to fit the single byte in front of the name.
        const std::size_t n = name.size() < MaxLockFileNameLength ? name.size() : MaxLockFileNameLength;
        bytes.push_back(static_cast<std::uint8_t>(n));
        bytes.insert(bytes.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return bytes;
}

std::vector<std::uint8_t> EncodeLockFile(std::int32_t UpdateCount, const std::vector<std::string>& Names)
{
    const std::vector<std::uint8_t> entries = EncodeLockFileEntries(Names);
    std::vector<std::uint8_t> bytes(LockFilePrefixSize + entries.size());
    EncodeLockFileInt(UpdateCount, bytes.data());
    // The stored length counts its own four bytes: "ab" and "c" encode to 3 + 2 = 5 bytes, so 9 is
    // stored and the file is 13 bytes long.
    EncodeLockFileInt(static_cast<std::int32_t>(entries.size() + 4), bytes.data() + 4);
    std::copy(entries.begin(), entries.end(), bytes.begin() + LockFilePrefixSize);
    return bytes;
}

std::optional<std::vector<std::string>> DecodeLockFileEntries(const std::vector<std::uint8_t>& Entries)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < Entries.size()) {
        const std::size_t n = Entries[at++];
        // Comparing with what is left, rather than adding n to the position, cannot wrap; after
        // the bytes 2 'a' 'b' 3 'c' the second length asks for 3 with 1 left. Empty input yields
        // an empty list, not nullopt.
        if (n > Entries.size() - at || names.size() == MaxLockFileTables)
            return std::nullopt;
        names.emplace_back(Entries.begin() + static_cast<std::ptrdiff_t>(at),
                           Entries.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return names;
}

bool ValidLockFileListLength(std::int32_t Length)
{
    // From 4, an empty list, to 4 + 4096 * 256 = 1048580.
    return Length >= 4 && Length <= 4 + static_cast<std::int32_t>(MaxLockFileTables * (MaxLockFileNameLength + 1));
}

}  // namespace cairn
