/*
 * Keeps a BLOB block's header fields beside the buffer's data bytes and joins the two only at the
 * disk boundary. Read deciphers the whole image before splitting it, and Write assembles the whole
 * image before enciphering it. In between, the accessors keep the used size in step with Length,
 * capped at the buffer size, and mark the block dirty on changes.
 */
#include "db/engine/blob/Block.h"

#include <algorithm>
#include <vector>

#include "db/engine/blob/BlobFile.h"
#include "db/engine/core/ErrorCodes.h"

namespace cairn {

TBlock::TBlock(TBlobFile& BlobFile, std::uint32_t BufferSize) : TBuffer(BlobFile, BufferSize), FBlobFile(BlobFile)
{
    SetSize(0);
}

void TBlock::Copy(const TBuffer& Source)
{
    TBuffer::Copy(Source);
    // The base copy doesn't know the block header, so it is taken over separately when the source
    // is a block too.
    if (const auto* block = dynamic_cast<const TBlock*>(&Source)) FHeader = block->FHeader;
}

void TBlock::Initialize(std::int32_t DefinitionPos)
{
    TBuffer::Initialize(DefinitionPos);
    FHeader = TBlockHeader{};
    SetSize(0);
}

void TBlock::Read(std::span<const std::uint8_t> DiskImage)
{
    // An image too short for a header reads as an empty block with zero links, so no stale header
    // stays behind from the block this buffer held before.
    if (DiskImage.size() < BlockHeaderSize) {
        FHeader = TBlockHeader{};
        TBuffer::Read({});
        SetSize(0);
        return;
    }
    std::span<const std::uint8_t> plain = DiskImage;
    std::vector<std::uint8_t> deciphered;
    if (const TTableCipher* cipher = FBlobFile.Cipher()) {
        // The image is read-only and the cipher works in place, so it gets a copy.
        deciphered.assign(DiskImage.begin(), DiskImage.end());
        cipher->Decipher(deciphered);
        plain = deciphered;
    }
    FHeader = DecodeBlockHeader(plain.first<BlockHeaderSize>());
    TBuffer::Read(plain.subspan(BlockHeaderSize));
    SetSize(std::min<std::uint32_t>(FHeader.Length, BufferSize()));
}

void TBlock::Write(std::span<std::uint8_t> DiskImage)
{
    if (DiskImage.size() < BlockHeaderSize) {
        TBuffer::Write(DiskImage.first(0));
        return;
    }
    EncodeBlockHeader(FHeader, DiskImage.first<BlockHeaderSize>());
    TBuffer::Write(DiskImage.subspan(BlockHeaderSize));
    if (const TTableCipher* cipher = FBlobFile.Cipher()) cipher->Encipher(DiskImage);
}

void TBlock::InvalidLength() const
{
    FBlobFile.RaiseTableError(CAIRN_INVALIDBLOBLEN);
}

std::uint32_t TBlock::GetBlockData(std::uint32_t Offset, std::span<std::uint8_t> Target) const
{
    // Offset is tested first because the unsigned subtraction would wrap if it exceeded
    // BufferSize.
    if (Offset > BufferSize() || Target.size() > BufferSize() - Offset) InvalidLength();
    const std::uint32_t used = std::min<std::uint32_t>(FHeader.Length, BufferSize());
    if (Offset >= used) return 0;
    // With Length 100, Offset 90 and a 20-byte target, 10 bytes are copied; the caller sees the
    // shortfall in the result.
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(Target.size(), used - Offset));
    std::copy_n(Data().begin() + Offset, count, Target.begin());
    return count;
}

void TBlock::PutBlockData(std::uint32_t Offset, std::span<const std::uint8_t> Source)
{
    if (Offset > BufferSize() || Source.size() > BufferSize() - Offset) InvalidLength();
    std::copy(Source.begin(), Source.end(), Data().begin() + Offset);
    SetLength(static_cast<std::uint16_t>(Offset + Source.size()));
    // SetLength marks the block dirty only when Length changes, so new bytes of the same length
    // need this call.
    SetDirty();
}

void TBlock::TruncateBlockData(std::uint32_t Offset)
{
    if (Offset >= BufferSize()) InvalidLength();
    std::fill(Data().begin() + Offset, Data().end(), 0);
    SetLength(static_cast<std::uint16_t>(Offset));
    SetDirty();
}

void TBlock::SetLength(std::uint16_t Value)
{
    // The size is set before the early return, so it is brought in line even when Length already
    // has this value.
    SetSize(std::min<std::uint32_t>(Value, BufferSize()));
    if (FHeader.Length == Value) return;
    FHeader.Length = Value;
    SetDirty();
}

void TBlock::SetField(std::int32_t& Field, std::int32_t Value)
{
    if (Field == Value) return;
    Field = Value;
    SetDirty();
}

void TBlock::SetTotalLength(std::int32_t Value) { SetField(FHeader.TotalLength, Value); }
void TBlock::SetSignature(std::int32_t Value) { SetField(FHeader.Signature, Value); }
void TBlock::SetPrevNumber(std::int32_t Value) { SetField(FHeader.PrevNumber, Value); }
void TBlock::SetNextNumber(std::int32_t Value) { SetField(FHeader.NextNumber, Value); }

}  // namespace cairn
