#pragma once
// Reading, writing and freeing the value of one BLOB field of one record.
//
// A record's BLOB field refers to its value by the number of the value's
// first block and the value's BLOB signature (from the data header's
// counter). The first block carries the signature and the stored length
// (TotalLength); the bytes follow the chain through NextNumber, BufferSize
// bytes per block, the last block holding the remainder. A first block that
// carries another signature no longer belongs to the record: the value is
// stale (another process changed or deleted the record), not corrupt.
//
// Blocks the value no longer needs go back onto the file's free chain: when
// a shorter value replaces a longer one, the blocks after its new last block;
// when an emptied value keeps its first block, the blocks after it; when a
// record is deleted, its whole chain (FreeBlobValue). A chain is only freed
// while it still carries the record's signature, so a stale record never
// frees another record's value.
//
// Values of fields with a compression level 1 ... 9 are stored compressed
// (BlobCompression.h); TotalLength is then the compressed size.
//
// All operations return false when the cursor found the table changed by
// another process while a block was read, and the caller must restart. Not
// thread-safe: called under the table's locks.

#include <cstdint>
#include <span>
#include <vector>

namespace cairn {

class TBlobFile;
class TBufferCursor;

// What a record's BLOB field holds. FirstBlock 0: the value is empty.
struct TBlobReference {
    std::int32_t FirstBlock = 0;
    std::int32_t Signature = 0;

    bool operator==(const TBlobReference&) const = default;
};

enum class TBlobReadStatus {
    Read,     // the value is in Value
    Stale,    // the first block carries another signature: re-read the record
    Restart,  // the table changed while a block was read: restart
};

// Reads the value `Reference` refers to into `Value`. On a stale reference the
// cursor takes the table's read lock with change detection before Stale is
// returned. Raises 8963 for a chain that leaves the file, loops, runs into a
// block of another chain (its PrevNumber or Signature disagree) or shares a
// block in use, 8711 when the chain ends before TotalLength bytes, 15002 for
// a damaged compressed value.
TBlobReadStatus ReadBlobValue(TBlobFile& File, TBufferCursor* Cursor, const TBlobReference& Reference,
                              std::uint8_t Compression, std::vector<std::uint8_t>& Value);

// Stores `Value` under `Signature`, reusing the chain of `Reference` (when it
// still carries Reference.Signature) and updating Reference to the new first
// block and signature. An empty value keeps an existing first block with
// TotalLength 0 and allocates none when there is none. Raises 10029 for a
// value too long for a 32-bit length, 15001 when compression fails, 9479
// when the file is full, 8963 for a damaged free chain.
bool WriteBlobValue(TBlobFile& File, TBufferCursor* Cursor, TBlobReference& Reference,
                    std::span<const std::uint8_t> Value, std::int32_t Signature, std::uint8_t Compression);

// How many blocks WriteBlobValue must take from the free chain or append to
// store `StoredSize` bytes (compressed already, where the field asks for it)
// over the chain of `Reference`. False when the cursor must restart.
bool NewBlocksNeeded(TBlobFile& File, TBufferCursor* Cursor, const TBlobReference& Reference,
                     std::size_t StoredSize, std::int32_t& Count);

// Frees the chain of a deleted record's field, unless it no longer carries
// the record's signature.
bool FreeBlobValue(TBlobFile& File, TBufferCursor* Cursor, const TBlobReference& Reference);

}  // namespace cairn
