#pragma once
// TBlobFile: a table's BLOB file (<table>.blb): the 512-byte header
// (BlobHeader.h), then blocks of BlobBlockSize bytes numbered from 1, each an
// 18-byte block header and BlobBlockSize - 18 data bytes (Block.h). It exists
// only for tables with at least one BLOB field.
//
// Values are chains of blocks (BlobValue.h); unused blocks form the free
// chain, headed by NextFreeBlock and linked through NextNumber. Blocks leave
// the free chain by AllocateBlock and join it by ReleaseChain, which the value
// operations call for the blocks a shorter value leaves over and for the
// chains of deleted records, so the file only grows when no free block is
// left.
//
// The header in memory is the working copy; it reaches the disk with
// WriteHeader at the next table flush. Encipherment: the header and every
// block are enciphered as units of their own with the data file's cipher
// (SetCipher), which must outlive this file.
//
// Not thread-safe: used under its table's locks; transfers take the file
// section.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "db/engine/blob/BlobHeader.h"
#include "db/engine/blob/Block.h"
#include "db/engine/data/TableCipher.h"
#include "db/engine/data/TableFile.h"
#include "db/engine/file/BufferedFile.h"

namespace cairn {

inline constexpr std::int32_t MinBlobBlockSize = 64;
inline constexpr std::int32_t MaxBlobBlockSize = 65536;

class TBlobFile : public TTableFile<TBlobHeader> {
public:
    using TLog = std::function<void(const std::string& Message)>;

    // `BlobBlockSize` comes from the data header; it is checked when the file
    // is created (9498) or opened (8961).
    TBlobFile(TDataEngine& DataEngine, TBufferedFileOwner* DataTable, std::int32_t BlobBlockSize);

    void SetCipher(const TTableCipher* Cipher) { FCipher = Cipher; }
    const TTableCipher* Cipher() const { return FCipher; }
    std::int32_t BlobBlockSize() const { return FBlobBlockSize; }

    // Creates the file empty with a fresh header (version 6, the engine's
    // signature, NextEndingBlock 1, dirty); raises 9498 for a block size
    // outside 64 ... 65536.
    void CreateFile() override;
    // Raises 12035 (earlier format), 12036 (unknown version or foreign
    // signature), 8961 (block size outside 64 ... 65536, NextEndingBlock
    // below 1).
    void OpenFile() override;

    void ReadHeader() override;
    bool WriteHeader(bool Force) override;
    void ClearHeader() override;
    // Raises 8961 when NextEndingBlock is below 1 or NextFreeBlock is neither
    // 0 nor a block of the file.
    void CheckHeader() override;
    // Reports each finding to the cursor's log (when it has one) and, unless
    // only verifying, fixes it; true when nothing was found.
    bool RepairHeader(TBufferCursor* Cursor, bool VerifyOnly) override;
    bool RepairHeader(bool VerifyOnly, const TLog& Log);
    const TBlobHeader& GetHeader() const { return FHeader; }

    // NextFreeBlock when non-zero, else NextEndingBlock.
    std::int32_t GetNextFreeBlockNumber() const;
    void SetNextFreeBlockNumber(std::int32_t Value);

    // Pins block `Number` of a value's chain. `Wanted` is how many blocks the
    // caller expects to read from there on: on a cache miss up to that many
    // (at most ReadAheadBuffers) are read at once. Raises 8963 when the number
    // is not a block of the file or the block is already in use elsewhere;
    // false when the cursor must restart (changes by another process).
    bool FetchBlock(TBufferCursor* Cursor, std::int32_t Number, TBufferRef& Block, std::int32_t Wanted = 1);
    // Takes the head of the free chain, or appends a block when the chain is
    // empty, and returns it pinned and zeroed. Raises 8963 when the free chain
    // leads to a block that is not free, 9479 when the file is full; false
    // when the cursor must restart.
    bool AllocateBlock(TBufferCursor* Cursor, TBufferRef& Block);
    // Raises 9479 unless Count blocks can be allocated one after the other
    // (from the free chain, then appended), 8963 when the free chain leads
    // to a block that is not free; changes nothing. False: restart.
    bool EnsureFreeBlocks(TBufferCursor* Cursor, std::int32_t Count);
    // Whether Count blocks can be appended without reaching the file size limit.
    bool CanAppendBlocks(std::int32_t Count) const;
    // Puts the chain from `First` onto the free chain. `First` must have
    // `ExpectedPrev` as its previous block and `HeadSignature` as its
    // signature, every later block its predecessor and signature 0; the walk
    // stops, without raising, at the first block that breaks these rules or
    // lies outside the file, so a damaged or shared chain never frees blocks
    // of another value. Blocks are released last first, so that allocations
    // take them back in chain order. False when the cursor must restart.
    bool ReleaseChain(TBufferCursor* Cursor, std::int32_t First, std::int32_t ExpectedPrev,
                      std::int32_t HeadSignature);

    [[noreturn]] void RaiseTableError(std::uint16_t Code) const;

    // --- the buffered file's values ---
    std::unique_ptr<TBuffer> NewBuffer() override;
    [[noreturn]] void BuffersCorrupt() override;
    void CheckNewBlock() override;
    void IncIOBlocksUsed() override;
    std::int32_t GetMaxBuffers() override;
    std::int32_t GetReadAheadCount(TBufferCursor* Cursor, std::uint8_t Direction) override;
    std::uint32_t IOBlockSize() const override { return static_cast<std::uint32_t>(FBlobBlockSize); }
    std::uint32_t BufferSize() const override;
    std::int64_t HeaderSize() const override { return BlobHeaderSize; }
    std::int32_t IOBlocksUsed() const override { return FHeader.NextEndingBlock - 1; }
    std::int32_t MRUBuffers() const override { return 4; }
    std::int32_t BufferExpand() const override { return 32; }

private:
    bool ValidBlockSize() const;
    void TransferHeader(bool Write);
    void ReleaseBlock(TBlock& Block);
    // The free chain's next block after the free block held in Block (8963
    // when it is not free).
    std::int32_t NextFreeBlockAfter(TBufferRef& Block);

    std::int32_t FBlobBlockSize;
    std::int32_t FReadAheadWish = 1;  // of the FetchBlock in progress
    const TTableCipher* FCipher = nullptr;
};

}  // namespace cairn
