/*
 * Copies block images between buffers and byte ranges of differing sizes, limited to the shorter
 * side, and passes a pin on until it is given back to the file through PutBuffer.
 */
#include "db/engine/file/Buffer.h"

#include "db/engine/file/BufferedFile.h"

#include <algorithm>
#include <utility>

namespace cairn {

TBuffer::TBuffer(TBufferedFile& BufferedFile, std::uint32_t BufferSize)
    : FBufferedFile(BufferedFile), FBuffer(BufferSize, 0), FSize(BufferSize)
{
}

void TBuffer::Copy(const TBuffer& Source)
{
    if (!FCached)
        FNumber = Source.FNumber;
    FIsDirty = Source.FIsDirty;
    FSize = std::min(Source.FSize, BufferSize());
    const std::size_t common = std::min(FBuffer.size(), Source.FBuffer.size());
    std::copy_n(Source.FBuffer.begin(), common, FBuffer.begin());
    // Clears what an earlier block left behind: 100 bytes copied into a 128-byte image zero the
    // last 28.
    std::fill(FBuffer.begin() + static_cast<std::ptrdiff_t>(common), FBuffer.end(), 0);
}

void TBuffer::CopyBuffer(std::span<const std::uint8_t> Source)
{
    // Unlike Copy and Read, this keeps the bytes past the end of a shorter Source.
    const std::size_t common = std::min(FBuffer.size(), Source.size());
    std::copy_n(Source.begin(), common, FBuffer.begin());
    FIsDirty = true;
}

void TBuffer::CopyToBuffer(std::span<std::uint8_t> Target) const
{
    std::copy_n(FBuffer.begin(), std::min(FBuffer.size(), Target.size()), Target.begin());
}

void TBuffer::Initialize(std::int32_t)
{
    std::fill(FBuffer.begin(), FBuffer.end(), 0);
    // The number and use count stay as they are; ObtainBuffer sets the number afterwards.
    FSize = BufferSize();
    FIsDirty = false;
    FWriteFlag = false;
    FReadFlag = false;
}

void TBuffer::Read(std::span<const std::uint8_t> DiskImage)
{
    const std::size_t common = std::min(FBuffer.size(), DiskImage.size());
    std::copy_n(DiskImage.begin(), common, FBuffer.begin());
    std::fill(FBuffer.begin() + static_cast<std::ptrdiff_t>(common), FBuffer.end(), 0);
}

void TBuffer::Write(std::span<std::uint8_t> DiskImage)
{
    const std::size_t common = std::min(FBuffer.size(), DiskImage.size());
    std::copy_n(FBuffer.begin(), common, DiskImage.begin());
    std::fill(DiskImage.begin() + static_cast<std::ptrdiff_t>(common), DiskImage.end(), 0);
    // Only memory is filled here; with the flags cleared, the caller must still bring DiskImage to
    // the file.
    FIsDirty = false;
    FWriteFlag = false;
}

bool TBuffer::IsEqualTo(const TBuffer& Other) const
{
    return FBuffer == Other.FBuffer;
}

bool TBuffer::IsEqualToBuffer(std::span<const std::uint8_t> Bytes) const
{
    return std::equal(FBuffer.begin(), FBuffer.end(), Bytes.begin(), Bytes.end());
}

TBufferRef::TBufferRef(TBufferRef&& Other) noexcept : FBuffer(std::exchange(Other.FBuffer, nullptr))
{
}

TBufferRef& TBufferRef::operator=(TBufferRef&& Other) noexcept
{
    // Without this test a self-move would release the pin it should keep.
    if (this != &Other) {
        Release();
        FBuffer = std::exchange(Other.FBuffer, nullptr);
    }
    return *this;
}

void TBufferRef::Release() noexcept
{
    // Emptied before PutBuffer runs, so a second Release, as from the destructor, does not give
    // the use back twice.
    if (TBuffer* buffer = std::exchange(FBuffer, nullptr))
        buffer->BufferedFile().PutBuffer(*buffer);
}

}  // namespace cairn
