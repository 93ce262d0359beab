#pragma once
// MD5 digests of several messages of one length at once. One message's
// rounds form a single chain of dependent steps; the messages here go
// through the rounds side by side, one to a vector lane, so that a core
// hashes several of them in the time of one. Meant for the record hashes
// of a whole table, whose records all have the table's length; Md5 (nettle)
// stays the digest of a single message.

#include <cstddef>
#include <cstdint>
#include <span>

#include "db/engine/core/Md5.h"

namespace cairn {

inline constexpr std::size_t Md5LaneCount = 16;

// Digests[I] = Md5 of the Length bytes at Messages[I], for every I below
// Messages.size(), which is at most Md5LaneCount and at most Digests.size().
void Md5Lanes(std::span<const std::uint8_t* const> Messages, std::size_t Length, std::span<TMd5Digest> Digests);

}  // namespace cairn
