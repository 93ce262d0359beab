#pragma once
// MD5 digests (RFC 1321) for file signatures, record hashes and password
// digests, computed by nettle.

#include <nettle/md5.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace cairn {

inline constexpr std::size_t Md5DigestSize = 16;
using TMd5Digest = std::array<std::uint8_t, Md5DigestSize>;

TMd5Digest Md5(std::span<const std::uint8_t> Bytes);
TMd5Digest Md5(std::string_view Text);  // the 8-bit characters as bytes

// Incremental form, for data that arrives in pieces. Not thread-safe.
class TMd5 {
public:
    TMd5();
    void Update(std::span<const std::uint8_t> Bytes);
    // The digest of everything given so far; the object starts over afterwards.
    TMd5Digest Final();

private:
    md5_ctx FContext;
};

}  // namespace cairn
