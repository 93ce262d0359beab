#pragma once
// The record slot, RecordLength bytes; slot N lies at
// HeaderSize + (N - 1) * RecordLength of the data file, and the cursor's
// record buffers use the same layout.
//
//   offset size content
//     0     1   status: 0 active, 1 free (deleted), 3 cached-updates copy
//     1     4   free slot: next free slot (0 ends the chain);
//               active record: the slot's own number while in memory
//     5     4   RecordID, 32-bit record identifier
//     9    16   RecordHash, MD5 of the record (see TRecordFormat)
//    25     .   stored fields in definition order: a null-indicator byte at
//               the field's Offset (1 = value, 0 = null), then DataSize bytes
//     .     .   zero padding to RecordLength (a multiple of 8)
//
// These accessors work on any buffer of at least 25 bytes.

#include <algorithm>
#include <cstdint>
#include <span>

#include "db/engine/core/Md5.h"
#include "db/engine/data/ByteCoding.h"

namespace cairn {

inline constexpr std::uint8_t RecordActive = 0;
inline constexpr std::uint8_t RecordFree = 1;
inline constexpr std::uint8_t RecordCachedCopy = 3;

inline constexpr std::size_t RecordStatusOffset = 0;
inline constexpr std::size_t RecordNumberOffset = 1;
inline constexpr std::size_t RecordIDOffset = 5;
inline constexpr std::size_t RecordHashOffset = 9;
inline constexpr std::size_t RecordFieldsOffset = 25;

inline std::uint8_t GetRecordStatus(std::span<const std::uint8_t> record) { return record[RecordStatusOffset]; }
inline void PutRecordStatus(std::span<std::uint8_t> record, std::uint8_t status) { record[RecordStatusOffset] = status; }

inline std::int32_t GetRecordNo(std::span<const std::uint8_t> record) { return GetI32(record.data() + RecordNumberOffset); }
inline void PutRecordNo(std::span<std::uint8_t> record, std::int32_t number) { PutI32(record.data() + RecordNumberOffset, number); }

inline std::int32_t GetRecordID(std::span<const std::uint8_t> record) { return GetI32(record.data() + RecordIDOffset); }
inline void PutRecordID(std::span<std::uint8_t> record, std::int32_t id) { PutI32(record.data() + RecordIDOffset, id); }

inline TMd5Digest GetRecordHash(std::span<const std::uint8_t> record)
{
    TMd5Digest hash;
    std::copy_n(record.data() + RecordHashOffset, hash.size(), hash.begin());
    return hash;
}

inline void PutRecordHash(std::span<std::uint8_t> record, const TMd5Digest& hash)
{
    std::copy(hash.begin(), hash.end(), record.data() + RecordHashOffset);
}

// Identifiers, BLOB signatures and auto-increment values count 1, 2, ...
// 2147483647 and then start again at 1.
constexpr std::int32_t NextIdentifier(std::int32_t current)
{
    return current == 2147483647 ? 1 : current + 1;
}

// The counter after a value was written: raised to a larger value supplied by
// a caller, and moved on to the wrapped successor so that the identifier after
// 2147483647 and 1 is 2 rather than 1 again.
constexpr std::int32_t AdvancedIdentifier(std::int32_t last, std::int32_t written)
{
    return (written > last || written == NextIdentifier(last)) ? written : last;
}

}  // namespace cairn
