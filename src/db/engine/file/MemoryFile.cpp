/*
 * Serves byte reads and writes at a separate position for each handle, over a list of fixed-size
 * chunks. Read and Write take the position from HandlePosition, turn it into a chunk index and an
 * offset, and copy piece by piece. SetSize alone allocates and frees chunks and sets FFileSize;
 * creating, deleting, growing writes and zero-length writes go through it. Open only adds a
 * handle, so it leaves the content alone.
 */
#include "db/engine/file/MemoryFile.h"

#include "db/engine/file/OSErrorMap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace cairn {

TMemoryFile::TMemoryFile(TDataEngine& DataEngine, std::string FileName)
    : TBaseFile(DataEngine, std::move(FileName))
{
}

std::int64_t TMemoryFile::FileSize()
{
    return FFileSize;
}

std::int32_t TMemoryFile::CreateNew()
{
    // Size 0 takes the branch that allocates nothing, so the result needs no check here or in
    // Delete.
    SetSize(0);
    return AddHandle();
}

std::int32_t TMemoryFile::Open()
{
    return AddHandle();
}

std::int32_t TMemoryFile::Rename(const std::string& NewFileName)
{
    SetFileName(NewFileName);
    return 0;
}

std::int32_t TMemoryFile::Delete()
{
    SetSize(0);
    return 0;
}

bool TMemoryFile::SetSize(std::uint64_t Size)
{
    if (Size == 0) {
        FFileBuffers.clear();
    } else {
        // Rounds up to whole chunks: 70000 bytes give (70000 + 65535) / 65536 = 2.
        const std::size_t chunks = static_cast<std::size_t>((Size + ChunkSize - 1) / ChunkSize);
        try {
            while (FFileBuffers.size() < chunks)
                FFileBuffers.push_back(std::make_unique<TChunk>());  // value-initialised: zeros
        } catch (const std::bad_alloc&) {
            // FFileSize is not yet changed, so the file keeps its old size and content; chunks
            // already added hold zeros beyond the end.
            ReportOSError(FDataEngine, ENOMEM);
            return false;
        }
        FFileBuffers.resize(chunks);
        // Whatever lies beyond the new end must read as zeros if the file grows again.
        if (Size < static_cast<std::uint64_t>(FFileSize)) {
            // Shrinking to 70000 leaves 4464 bytes used in the second chunk, and the other 61072
            // are cleared. A remainder of 0 means the last chunk is full.
            const std::size_t inLast = static_cast<std::size_t>(Size % ChunkSize);
            if (inLast != 0)
                std::memset(FFileBuffers.back()->data() + inLast, 0, ChunkSize - inLast);
        }
    }
    FFileBufferSize = static_cast<std::uint64_t>(FFileBuffers.size()) * ChunkSize;
    FFileSize = static_cast<std::int64_t>(Size);
    return true;
}

std::int64_t TMemoryFile::Read(std::int32_t Handle, void* Buffer, std::size_t Count)
{
    std::int64_t* position = HandlePosition(Handle);
    if (position == nullptr)
        return -1;
    // A position at or past the end reads nothing; the check also keeps the subtraction below from
    // going negative.
    if (*position >= FFileSize)
        return 0;
    const std::size_t total = static_cast<std::size_t>(
        std::min<std::uint64_t>(Count, static_cast<std::uint64_t>(FFileSize - *position)));
    auto* out = static_cast<std::uint8_t*>(Buffer);
    std::uint64_t at = static_cast<std::uint64_t>(*position);
    for (std::size_t done = 0; done < total;) {
        // A copy stops at the chunk's edge: 10 bytes at position 65530 take 6 from chunk 0 and 4
        // from chunk 1.
        const std::size_t inChunk = static_cast<std::size_t>(at % ChunkSize);
        const std::size_t part = std::min(total - done, ChunkSize - inChunk);
        std::memcpy(out + done, FFileBuffers[static_cast<std::size_t>(at / ChunkSize)]->data() + inChunk, part);
        done += part;
        at += part;
    }
    *position += static_cast<std::int64_t>(total);
    return static_cast<std::int64_t>(total);
}

std::int64_t TMemoryFile::Write(std::int32_t Handle, const void* Buffer, std::size_t Count)
{
    std::int64_t* position = HandlePosition(Handle);
    if (position == nullptr)
        return -1;
    const std::uint64_t start = static_cast<std::uint64_t>(*position);
    // A zero-length write makes the current position the end of the file, cutting or extending it.
    if (Count == 0)
        return SetSize(start) ? 0 : -1;
    // Grows before copying, so a failed allocation writes nothing and leaves the position in
    // place. A gap between the old end and the start reads as zeros.
    if (start + Count > static_cast<std::uint64_t>(FFileSize) && !SetSize(start + Count))
        return -1;
    const auto* in = static_cast<const std::uint8_t*>(Buffer);
    std::uint64_t at = start;
    for (std::size_t done = 0; done < Count;) {
        const std::size_t inChunk = static_cast<std::size_t>(at % ChunkSize);
        const std::size_t part = std::min(Count - done, ChunkSize - inChunk);
        std::memcpy(FFileBuffers[static_cast<std::size_t>(at / ChunkSize)]->data() + inChunk, in + done, part);
        done += part;
        at += part;
    }
    *position += static_cast<std::int64_t>(Count);
    return static_cast<std::int64_t>(Count);
}

bool TMemoryFile::Flush(std::int32_t Handle)
{
    return HandlePosition(Handle) != nullptr;
}

}  // namespace cairn
