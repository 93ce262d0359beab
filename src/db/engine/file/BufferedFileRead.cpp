// Reading blocks into the cache: GetBuffer and the runs it reads.

#include "db/engine/file/BufferedFile.h"

#include "db/engine/core/ErrorCodes.h"

#include <algorithm>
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
    return TableExclusive()
        || (FDataTable != nullptr && FDataTable->InTransaction() && FDataTable->WrittenTo());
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
        FillRun(DefinitionPos, first, whole, Number, wanted);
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
                            std::int32_t Number, TBufferRef& Wanted)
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
        if (buffer == nullptr) {
            buffer = &ObtainBuffer(DefinitionPos, number);
            buffer->Read(image);
        } else if (buffer->FReadFlag) {
            buffer->FReadFlag = false;  // written after this read: the image is stale
        } else if (!buffer->FIsDirty && buffer->FUseCount == 0) {
            buffer->Read(image);
        }
        if (number == Number) {
            // Pinned at once, so the rest of the run cannot recycle it.
            buffer->IncUseCount();
            Wanted = TBufferRef(*buffer);
        }
    }
    // Flags set by a flush during this read concern only this read.
    for (std::int32_t i = 0; i < Count; ++i) {
        if (TBuffer* buffer = FindBuffer(First + i))
            buffer->FReadFlag = false;
    }
}

}  // namespace cairn
