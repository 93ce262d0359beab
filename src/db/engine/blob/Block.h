#pragma once
// TBlock: one cached block of a BLOB file. The buffer's image holds the data
// bytes (BufferSize = BlobBlockSize - 18); the 18-byte block header is kept
// apart in FHeader (BlockHeader.h). The disk image is the header followed by
// the data bytes, enciphered as one unit when the table is enciphered.
//
// The buffer's used size (Size) follows Length. Setters mark the block dirty
// only when the value changes. Values read from disk are untrusted: Length
// may exceed BufferSize on a damaged file, and the data accessors never read
// or write past the block because of it.
//
// Not thread-safe: a block belongs to its file's cache (BufferedFile.h).

#include <cstdint>
#include <span>

#include "db/engine/blob/BlockHeader.h"
#include "db/engine/file/Buffer.h"

namespace cairn {

class TBlobFile;

class TBlock : public TBuffer {
public:
    TBlock(TBlobFile& BlobFile, std::uint32_t BufferSize);

    void Copy(const TBuffer& Source) override;
    // Zeroes header and data bytes: a clean, empty block.
    void Initialize(std::int32_t DefinitionPos) override;
    void Read(std::span<const std::uint8_t> DiskImage) override;
    void Write(std::span<std::uint8_t> DiskImage) override;

    // Copies at most Length - Offset bytes from the data at `Offset` into
    // `Target` and returns how many it copied. Raises 10029 when Offset +
    // Target.size() lies beyond the block's data bytes.
    std::uint32_t GetBlockData(std::uint32_t Offset, std::span<std::uint8_t> Target) const;
    // Copies `Source` to the data at `Offset`; Length becomes Offset +
    // Source.size(). Raises 10029 when that lies beyond the data bytes.
    void PutBlockData(std::uint32_t Offset, std::span<const std::uint8_t> Source);
    // Length becomes `Offset` and the data bytes after it are zeroed. Raises
    // 10029 unless Offset is below BufferSize.
    void TruncateBlockData(std::uint32_t Offset);

    const TBlockHeader& Header() const { return FHeader; }
    std::uint16_t Length() const { return FHeader.Length; }
    void SetLength(std::uint16_t Value);
    std::int32_t TotalLength() const { return FHeader.TotalLength; }
    void SetTotalLength(std::int32_t Value);
    std::int32_t Signature() const { return FHeader.Signature; }
    void SetSignature(std::int32_t Value);
    std::int32_t PrevNumber() const { return FHeader.PrevNumber; }
    void SetPrevNumber(std::int32_t Value);
    std::int32_t NextNumber() const { return FHeader.NextNumber; }
    void SetNextNumber(std::int32_t Value);

private:
    void SetField(std::int32_t& Field, std::int32_t Value);
    [[noreturn]] void InvalidLength() const;

    TBlobFile& FBlobFile;
    TBlockHeader FHeader;
};

}  // namespace cairn
