// Writing the cache back: PutBuffer queues, FlushBuffers writes runs.

#include "db/engine/file/BufferedFile.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>

namespace cairn {

void TBufferedFile::PutBuffer(TBuffer& Buffer) noexcept
{
    Buffer.DecUseCount();
    if (Buffer.FOrphan) {
        if (Buffer.FUseCount == 0) {
            const auto it = std::find_if(FOrphans.begin(), FOrphans.end(),
                                         [&Buffer](const std::unique_ptr<TBuffer>& b) { return b.get() == &Buffer; });
            if (it != FOrphans.end())
                FOrphans.erase(it);
        }
        return;
    }
    // Queued only once nobody holds it, so a flush never meets a queued
    // buffer that is still being changed.
    if (Buffer.FUseCount == 0 && Buffer.FIsDirty && !Buffer.FWriteFlag) {
        try {
            FWriteBuffers.push_back(&Buffer);
            Buffer.FWriteFlag = true;
        } catch (const std::bad_alloc&) {
            // Left dirty and unqueued: its next release queues it.
        }
    }
}

std::vector<TBuffer*> TBufferedFile::WriteQueue()
{
    if (!TableExclusive())
        return std::exchange(FWriteBuffers, {});
    FWriteBuffers.clear();
    std::vector<TBuffer*> queue;
    for (const std::unique_ptr<TBuffer>& buffer : FBuffers) {
        if (buffer->FWriteFlag && buffer->FUseCount == 0)
            queue.push_back(buffer.get());
    }
    return queue;
}

void TBufferedFile::CoverNextFlush(TWriteJournal& Journal, bool Header)
{
    // Each kind's header proper is its file's first sector; the definitions
    // after it change seldom, and the journal takes them when they are written.
    if (Header)
        Journal.Cover(*this, 0, std::min(HeaderSize(), HeaderSector));
    const auto blockSize = static_cast<std::int64_t>(IOBlockSize());
    for (const std::unique_ptr<TBuffer>& buffer : FBuffers) {
        if (buffer->FWriteFlag && buffer->FUseCount == 0)
            Journal.Cover(*this, BlockOffset(buffer->FNumber), blockSize);
    }
}

bool TBufferedFile::FlushBuffers()
{
    std::vector<TBuffer*> queue = WriteQueue();
    if (queue.empty())
        return false;
    std::size_t next = 0;
    try {
        std::vector<TBuffer*> run;
        while (next < queue.size()) {
            std::size_t end = next + 1;
            while (end < queue.size() && queue[end]->FNumber == queue[end - 1]->FNumber + 1)
                ++end;
            run.assign(queue.begin() + static_cast<std::ptrdiff_t>(next),
                       queue.begin() + static_cast<std::ptrdiff_t>(end));
            WriteRun(run);
            next = end;
        }
    } catch (...) {
        // What did not reach the file stays dirty and queued for the next flush.
        for (std::size_t i = next; i < queue.size(); ++i) {
            queue[i]->FIsDirty = true;
            queue[i]->FWriteFlag = true;
        }
        FWriteBuffers.insert(FWriteBuffers.begin(), queue.begin() + static_cast<std::ptrdiff_t>(next),
                             queue.end());
        FWriteBuffer = {};
        throw;
    }
    FWriteBuffer = {};
    return true;
}

void TBufferedFile::WriteRun(const std::vector<TBuffer*>& Run)
{
    for (const TBuffer* buffer : Run) {
        if (buffer->FUseCount > 0)
            BuffersCorrupt();
    }
    const std::size_t blockSize = IOBlockSize();
    FWriteBuffer.assign(Run.size() * blockSize, 0);
    const std::int64_t readEnd = FReadFilePos + FReadSize;
    for (std::size_t i = 0; i < Run.size(); ++i) {
        TBuffer& buffer = *Run[i];
        buffer.Write(std::span<std::uint8_t>(FWriteBuffer.data() + i * blockSize, blockSize));
        buffer.FIsDirty = false;
        buffer.FWriteFlag = false;
        const std::int64_t offset = BlockOffset(buffer.FNumber);
        if (FReadFilePos >= 0 && offset >= FReadFilePos && offset < readEnd) {
            buffer.FReadFlag = true;
            // The flag goes with the buffer if it is recycled; the number stays.
            FWrittenDuringRead.push_back(buffer.FNumber);
        }
    }
    {
        TFileSectionLock section(*this);
        Seek(0, BlockOffset(Run.front()->FNumber));
        Write(FWriteBuffer.data(), FWriteBuffer.size());
    }
    for (std::size_t i = 0; i < Run.size(); ++i)
        KeepDiskImage(*Run[i], std::span<const std::uint8_t>(FWriteBuffer.data() + i * blockSize, blockSize));
    ++FWrites;
    MarkWrittenTo();
}

}  // namespace cairn
