#pragma once
// One record of a table's rollback journal (`<table>.jnl`): the original
// bytes of regions of the table's files that a change is about to overwrite,
// and each file's size before the change. A change appends one record or
// more, each before the writes it covers; the journal is played back from
// record 0 while the records follow one another (same salt, next index) and
// their checksums hold, so a record cut short by a crash ends it.
//
// Record layout (little-endian):
//   0  u32  magic 0x4C4E4A43 ("CJNL"); zero once the change is over
//   4  u32  payload length
//   8  u64  salt: one value for all records of one change
//  16  u32  index of the record in its change (0, 1, 2 ...)
//  20  u32  CRC-32 of bytes 4..19 and of the payload
//  24       payload:
//           u8 flags (1: the data header is not the change's last write)
//           u8 file count F, then F x (u8 kind, i64 size before the change)
//           u32 image count I, then I x (u8 kind, i64 offset, u32 length, bytes)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cairn {

inline constexpr std::uint32_t JournalMagic = 0x4C4E4A43;
inline constexpr std::size_t JournalRecordHeaderSize = 24;
inline constexpr std::uint8_t JournalHeaderNotLast = 1;

struct TJournalImage {
    std::uint8_t Kind = 0;
    std::int64_t Offset = 0;
    std::vector<std::uint8_t> Bytes;
};

struct TJournalFileSize {
    std::uint8_t Kind = 0;
    std::int64_t Size = 0;
};

struct TJournalRecord {
    std::uint64_t Salt = 0;
    std::uint32_t Index = 0;
    std::uint8_t Flags = 0;
    std::vector<TJournalFileSize> Sizes;
    std::vector<TJournalImage> Images;
};

std::vector<std::uint8_t> EncodeJournalRecord(const TJournalRecord& Record);

// The payload length a record header announces, or nothing when the header
// is not that of a record (no magic, or a length beyond MaxPayload).
std::optional<std::uint32_t> JournalPayloadLength(std::span<const std::uint8_t> Header, std::uint32_t MaxPayload);

// Decodes header and payload, or nothing when the checksum or a length does
// not hold.
std::optional<TJournalRecord> DecodeJournalRecord(std::span<const std::uint8_t> Header,
                                                  std::span<const std::uint8_t> Payload);

}  // namespace cairn
