#pragma once
// Compression of BLOB field values whose field definition asks for a level
// from 1 to 9. The stored form is the value's length as a 4-byte
// little-endian number followed by the zlib stream of the value; the length
// lets a reader size its buffer once and tell a cut or damaged stream from a
// whole one.
//
// Thread-safe (no shared state).

#include <cstdint>
#include <span>
#include <vector>

namespace cairn {

class TDataEngine;

// Raises 15001 when zlib fails (including a level outside 1 ... 9).
std::vector<std::uint8_t> CompressBlobValue(TDataEngine& Engine, std::span<const std::uint8_t> Value,
                                            std::uint8_t Level);
// Raises 15002 for a stored form that is not one CompressBlobValue made: too
// short, a length the stream cannot hold, or a damaged or cut stream.
std::vector<std::uint8_t> DecompressBlobValue(TDataEngine& Engine, std::span<const std::uint8_t> Stored);

}  // namespace cairn
