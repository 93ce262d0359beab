// Reading blocks into the cache: GetBuffer and the runs it reads.

#include "db/engine/file/BufferedFile.h"

#include "db/engine/core/ErrorCodes.h"

#include <algorithm>
#include <limits>
#include <span>

namespace cairn {

bool TBufferedFile::GetBuffer(TBufferCursor* Cursor, std::int32_t DefinitionPos,
                              std::uint8_t Direction, bool ReadAhead, std::int32_t Number,
                              TBufferRef& Buffer)
{
    Buffer.Release();
    const std::int32_t used = IOBlocksUsed();
    if (Number <= 0 || Number > used + 1)
        BuffersCorrupt();
    if (Number == used + 1) {
        TBuffer& appended = AppendBlock(DefinitionPos, Number);
        appended.IncUseCount();
        Buffer = TBufferRef(appended);
        return true;
    }
    if (TBuffer* hit = LookUp(Number)) {
        hit->IncUseCount();
        Buffer = TBufferRef(*hit);
        return true;
    }
    if (ChangedByOthers(Cursor))
        return false;
    Buffer = ReadRun(Cursor, DefinitionPos, Direction, ReadAhead, Number);
    return true;
}

TBuffer& TBufferedFile::AppendBlock(std::int32_t DefinitionPos, std::int32_t Number)
{
    CheckNewBlock();
    // An image left from before the file was cut is not this block.
    if (TBuffer* stale = FindBuffer(Number)) {
        if (stale->FUseCount > 0)
            BuffersCorrupt();
        DropBuffer(*stale);
    }
    TBuffer& buffer = ObtainBuffer(DefinitionPos, Number);
    // Dirty from the start, so the file always grows to cover the block.
    buffer.FIsDirty = true;
    ++FCacheHits;
    IncIOBlocksUsed();
    return buffer;
}

TBuffer* TBufferedFile::LookUp(std::int32_t Number)
{
    TBuffer* found = nullptr;
    std::int32_t tries = MRUBuffers();
    for (TBuffer* b = FFirstBuffer; b != nullptr && tries-- > 0; b = b->FNextBuffer) {
        if (b->FNumber == Number) {
            found = b;
            break;
        }
    }
    if (found == nullptr)
        found = FindBuffer(Number);
    if (found != nullptr) {
        MoveToFront(*found);
        ++FCacheHits;
    }
    return found;
}

bool TBufferedFile::ChangedByOthers(TBufferCursor* Cursor)
{
    if (Cursor == nullptr || FDataTable == nullptr || FDataTable->StrictChangeDetection())
        return false;
    return Cursor->ReadLockTable();
}

bool TBufferedFile::WrittenDuringRead(std::int32_t Number) const
{
    return std::find(FWrittenDuringRead.begin(), FWrittenDuringRead.end(), Number) != FWrittenDuringRead.end();
}

bool TBufferedFile::ShortReadTolerated() const
{
    // Blocks this process created may not have reached the disk yet.
    return TableExclusive() || (FDataTable != nullptr && FDataTable->InTransaction() && FDataTable->WrittenTo());
}

TBufferRef TBufferedFile::ReadRun(TBufferCursor* Cursor, std::int32_t DefinitionPos,
                                  std::uint8_t Direction, bool ReadAhead, std::int32_t Number)
{
    std::int32_t first = Number;
    std::int32_t count = 1;
    if (ReadAhead && Direction != DirectionNone) {
        count = std::clamp(GetReadAheadCount(Cursor, Direction), 1, IOBlocksUsed() - Number + 1);
        if (Direction == DirectionBackward) {
            count = std::min(count, Number);
            first = Number - count + 1;
        }
    }
    // Blocks already cached at the far end of the run need no reading.
    if (Direction == DirectionBackward) {
        while (count > 1 && FindBuffer(first) != nullptr) {
            ++first;
            --count;
        }
    } else {
        while (count > 1 && FindBuffer(first + count - 1) != nullptr)
            --count;
    }
    const std::size_t blockSize = IOBlockSize();
    const std::size_t bytes = static_cast<std::size_t>(count) * blockSize;
    if (FReadBuffer.size() < bytes)
        FReadBuffer.resize(bytes);
    std::int64_t got = 0;
    {
        TFileSectionLock section(*this);
        Seek(0, BlockOffset(first));
        got = Read(FReadBuffer.data(), bytes, true);
    }
    ++FCacheMisses;
    ++FReads;
    FTotalReads += got;
    std::int32_t whole = static_cast<std::int32_t>(static_cast<std::size_t>(got) / blockSize);
    if (static_cast<std::size_t>(got) < bytes) {
        if (ShortReadTolerated()) {
            std::fill(FReadBuffer.begin() + got, FReadBuffer.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
            whole = count;
        } else if (Number - first >= whole) {
            RaiseFileError(CAIRN_READERR);
        }
    }
    // A run cut short after the wanted block is used up to the cut.
    TBufferRef wanted;
    FReadFilePos = BlockOffset(first);
    FReadSize = static_cast<std::int64_t>(whole) * static_cast<std::int64_t>(blockSize);
    try {
        FillRun(DefinitionPos, first, whole, static_cast<std::int32_t>(static_cast<std::size_t>(got) / blockSize),
                Number, wanted);
    } catch (...) {
        FReadFilePos = -1;
        FReadSize = 0;
        FWrittenDuringRead.clear();
        throw;
    }
    FReadFilePos = -1;
    FReadSize = 0;
    FWrittenDuringRead.clear();
    if (!wanted || wanted->FNumber != Number)
        BuffersCorrupt();
    return wanted;
}

void TBufferedFile::FillRun(std::int32_t DefinitionPos, std::int32_t First, std::int32_t Count,
                            std::int32_t Read, std::int32_t Number, TBufferRef& Wanted)
{
    const std::size_t blockSize = IOBlockSize();
    for (std::int32_t i = 0; i < Count; ++i) {
        const std::int32_t number = First + i;
        const std::span<const std::uint8_t> image(FReadBuffer.data() + static_cast<std::size_t>(i) * blockSize,
                                                  blockSize);
        TBuffer* buffer = FindBuffer(number);
        if (buffer == nullptr && number != Number && WrittenDuringRead(number)) {
            // Making room flushed this block after the read and then recycled
            // its buffer: the image read is older than the file. (The wanted
            // block was not cached when the read began, so it was not written.)
            continue;
        }
        bool fresh = false;
        if (buffer == nullptr) {
            buffer = &ObtainBuffer(DefinitionPos, number);
            fresh = true;
        } else if (buffer->FReadFlag) {
            buffer->FReadFlag = false;  // written after this read: the image is stale
        } else if (!buffer->FIsDirty && buffer->FUseCount == 0) {
            fresh = true;
        }
        if (fresh) {
            buffer->Read(image);
            if (i < Read)  // not the zeros past a short read
                KeepDiskImage(*buffer, image);
        }
        if (number == Number) {
            // Pinned at once, so the rest of the run cannot recycle it.
            buffer->IncUseCount();
            Wanted = TBufferRef(*buffer);
        }
    }
    // Flags set by a flush during this read concern only this read (each one
    // set is listed in FWrittenDuringRead).
    for (std::int32_t i = 0; i < Count && !FWrittenDuringRead.empty(); ++i) {
        if (TBuffer* buffer = FindBuffer(First + i))
            buffer->FReadFlag = false;
    }
}

void TBufferedFile::KeepDiskImage(TBuffer& Buffer, std::span<const std::uint8_t> Image)
{
    if (KeepsDiskImages())
        Buffer.FDiskImage.assign(Image.begin(), Image.end());
}

std::int64_t TBufferedFile::Read(void* Buffer, std::size_t Count, bool IgnoreLessBytes)
{
    const std::int64_t at = GetPos();
    const std::int64_t read = TEngineFile::Read(Buffer, Count, IgnoreLessBytes);
    if (at == 0 && read >= HeaderSector) {
        const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
        FHeaderImage.assign(bytes, bytes + HeaderSector);
    }
    return read;
}

void TBufferedFile::Write(const void* Buffer, std::size_t Count)
{
    const std::int64_t at = GetPos();
    TEngineFile::Write(Buffer, Count);
    if (at == 0 && Count >= static_cast<std::size_t>(HeaderSector)) {
        const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
        FHeaderImage.assign(bytes, bytes + HeaderSector);
    }
}

void TBufferedFile::Overwriting(std::int64_t Offset, std::size_t Count) noexcept
{
    // Count 0 cuts the file at Offset: everything from there on goes.
    const std::int64_t end =
        Count == 0 ? std::numeric_limits<std::int64_t>::max() : Offset + static_cast<std::int64_t>(Count);
    if (Offset < static_cast<std::int64_t>(FHeaderImage.size()))
        FHeaderImage.clear();
    const std::int64_t blockSize = IOBlockSize();
    if (!KeepsDiskImages() || end <= HeaderSize() || blockSize <= 0)
        return;
    if (Count == 0) {
        for (const std::unique_ptr<TBuffer>& buffer : FBuffers) {
            if (BlockOffset(buffer->FNumber) + blockSize > Offset)
                buffer->FDiskImage.clear();
        }
        return;
    }
    const std::int64_t first = (std::max(Offset, HeaderSize()) - HeaderSize()) / blockSize + 1;
    const std::int64_t last = (end - 1 - HeaderSize()) / blockSize + 1;
    for (std::int64_t number = first; number <= last && number <= std::numeric_limits<std::int32_t>::max(); ++number) {
        if (TBuffer* buffer = FindBuffer(static_cast<std::int32_t>(number)))
            buffer->FDiskImage.clear();
    }
}

bool TBufferedFile::KnownBytes(std::int64_t Offset, std::span<std::uint8_t> Into)
{
    const std::int64_t end = Offset + static_cast<std::int64_t>(Into.size());
    if (Offset < 0 || Into.empty())
        return false;
    if (end <= static_cast<std::int64_t>(FHeaderImage.size())) {
        std::copy_n(FHeaderImage.begin() + Offset, Into.size(), Into.begin());
        return true;
    }
    const std::int64_t blockSize = IOBlockSize();
    if (Offset < HeaderSize() || blockSize <= 0)
        return false;
    for (std::int64_t at = Offset; at < end;) {
        const std::int64_t number = (at - HeaderSize()) / blockSize + 1;
        if (number > std::numeric_limits<std::int32_t>::max())
            return false;
        const TBuffer* buffer = FindBuffer(static_cast<std::int32_t>(number));
        if (buffer == nullptr || static_cast<std::int64_t>(buffer->FDiskImage.size()) != blockSize)
            return false;
        const std::int64_t start = BlockOffset(static_cast<std::int32_t>(number));
        const std::int64_t part = std::min(end, start + blockSize) - at;
        std::copy_n(buffer->FDiskImage.begin() + (at - start), part, Into.begin() + (at - Offset));
        at += part;
    }
    return true;
}

}  // namespace cairn
