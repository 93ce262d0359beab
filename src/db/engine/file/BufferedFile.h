#pragma once
// TBufferedFile: a table file made of a fixed-size header and equally sized
// blocks numbered from 1 (block N at HeaderSize + (N - 1) * IOBlockSize), with
// a block cache. The data, index and BLOB files derive from it and supply the
// sizes, the buffer class, the header handling and the corruption error.
//
// The cache, and what is true of it between calls:
//  1. Every cached buffer is in FBuffers, sorted by block number, no number
//     twice, and in the most-recently-used list (FFirstBuffer .. FLastBuffer);
//     the two hold the same buffers. Their count is at most the capacity,
//     except after the capacity was grown by BufferExpand.
//  2. A buffer with a use count above 0 is pinned: it is never recycled, never
//     refreshed from disk and never renumbered. Dropping the cache
//     (FreeBuffers) while a buffer is pinned detaches it; its last release
//     frees it.
//  3. Every dirty buffer that is not in use and was released since it was
//     made dirty has its write flag set; for a shared file it is also in the
//     write queue, in order of release. A queued buffer is dirty.
//  4. Only clean buffers that are not in use are recycled, taken from the
//     least recently used end. A shared file never writes to make room: it
//     recycles only while queued writes plus ReadAheadBuffers stay below the
//     cached count, and otherwise grows the cache by BufferExpand.
//  5. A block beyond IOBlocksUsed is never read: block IOBlocksUsed + 1 is
//     created in the cache (GetBuffer's append path) and raises IOBlocksUsed;
//     it reaches the file when flushed.
//  6. FlushBuffers writes each run of consecutive queued blocks with one
//     write; the queue is empty afterwards, except that blocks a failed write
//     did not reach stay dirty and queued, so a later flush retries them.
//  7. A read-ahead run never puts an image older than the file into the
//     cache: a block that a flush (making room during the run) wrote after
//     the read is left as it is when cached, and not cached from the run when
//     its buffer was recycled meanwhile.
//  8. A kept disk image (a cached block's, where KeepsDiskImages, and the
//     first HeaderSector bytes of the header) holds the bytes the file holds
//     there: it is taken from a whole read or a completed write, dropped
//     before any other write over those bytes or a cut below them, and goes
//     with its buffer and with the cache. Like the cache, it trusts that
//     another process's change is seen (and the cache dropped) before this
//     one writes. KnownBytes answers the journal from these images, so a
//     change need not read back what it overwrites.
//
// A block is obtained pinned (TBufferRef) and released when the pin goes.
// Not thread-safe: the cache belongs to one shared table object and is used
// under that table's locks; file transfers take the file section.

#include "db/engine/file/Buffer.h"
#include "db/engine/file/BufferedFileOwner.h"
#include "db/engine/file/EngineFile.h"
#include "db/engine/file/WriteJournal.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace cairn {

class TBufferedFile : public TEngineFile {
public:
    // Directions of travel for read-ahead.
    static constexpr std::uint8_t DirectionNone = 0;
    static constexpr std::uint8_t DirectionForward = 1;
    static constexpr std::uint8_t DirectionBackward = 2;

    // `DataTable` may be null (a file used outside a table: no change
    // detection, never exclusive, nothing forced).
    TBufferedFile(TDataEngine& DataEngine, TBufferedFileOwner* DataTable);
    ~TBufferedFile() override;

    // Frees every buffer without writing, then closes (callers flush first).
    void CloseFile() override;
    // Keep the header's image (invariant 8) as they read or write it.
    std::int64_t Read(void* Buffer, std::size_t Count, bool IgnoreLessBytes = false) override;
    void Write(const void* Buffer, std::size_t Count) override;
    bool KnownBytes(std::int64_t Offset, std::span<std::uint8_t> Into) override;

    // The part of the header whose image is kept: each kind's header proper.
    static constexpr std::int64_t HeaderSector = 512;

    // --- what a kind of table file supplies ---
    virtual std::unique_ptr<TBuffer> NewBuffer();
    // Raises the file's corruption error (8962, 8965 or 8963).
    [[noreturn]] virtual void BuffersCorrupt() = 0;
    // Limits checked before block IOBlocksUsed + 1 is appended (9479).
    virtual void CheckNewBlock();
    virtual void IncIOBlocksUsed() = 0;
    // The cache capacity; see ComputeMaxBuffers.
    virtual std::int32_t GetMaxBuffers() = 0;
    virtual std::int32_t GetDefaultReadAheadBuffers();
    virtual std::uint32_t IOBlockSize() const = 0;
    virtual std::uint32_t BufferSize() const = 0;
    virtual std::int64_t HeaderSize() const = 0;
    virtual std::int32_t IOBlocksUsed() const = 0;
    virtual std::int32_t LastUpdateStamp() const = 0;
    virtual std::int32_t MRUBuffers() const = 0;
    virtual std::int32_t BufferExpand() const = 0;
    // How many blocks to read at once for `Cursor` moving in `Direction`.
    virtual std::int32_t GetReadAheadCount(TBufferCursor* Cursor, std::uint8_t Direction);
    // Resets the statistics, sets the capacity from GetMaxBuffers and
    // ReadAheadBuffers from GetDefaultReadAheadBuffers.
    virtual void InitializeBuffers();
    virtual void ReadHeader() = 0;
    virtual bool WriteHeader(bool Force) = 0;
    virtual void UpdateHeaderStamp() = 0;
    // Cuts the file right after its header (subclasses then reset their fields).
    virtual void ClearHeader();
    virtual void CheckHeader() = 0;
    virtual bool RepairHeader(TBufferCursor* Cursor, bool VerifyOnly) = 0;
    // Re-reads the header; true when the update stamp on disk had moved.
    virtual bool CheckForChanges() = 0;
    // Writes the definitions block if it changed (data: fields, index:
    // indexes); true when it wrote. Used by FlushTableFiles.
    virtual bool WriteDefinitions();

    // --- the cache ---
    // Pins block `Number` into `Buffer` and returns true, or returns false
    // (Buffer empty) when the cursor found the table changed by another
    // process and the caller must restart. Raises the corruption error for
    // block 0, a block beyond IOBlocksUsed + 1 or an inconsistent cache; 9217
    // when the block cannot be read.
    bool GetBuffer(TBufferCursor* Cursor, std::int32_t DefinitionPos, std::uint8_t Direction,
                   bool ReadAhead, std::int32_t Number, TBufferRef& Buffer);
    // Releases one use; a dirty buffer is queued for writing.
    void PutBuffer(TBuffer& Buffer) noexcept;
    // Drops every cached buffer without writing.
    void FreeBuffers();
    // Writes the queued buffers; true when anything was written.
    bool FlushBuffers();
    // Hands `Journal` the regions the next flush of this file will overwrite:
    // every queued block and, with `Header`, the header (not yet synced).
    void CoverNextFlush(TWriteJournal& Journal, bool Header);
    // Shrinks the cache towards GetMaxBuffers.
    void AdjustBuffers();

    // max(1, min(MaxBufferSize / (BufferSize + per-buffer size), MaxBufferCount));
    // the count limit alone when BufferSize is 0.
    std::int32_t ComputeMaxBuffers(std::int64_t MaxBufferSize, std::int32_t MaxBufferCount) const;

    std::int64_t FileSize() const;
    TBufferedFileOwner* DataTable() const { return FDataTable; }
    std::string TableName() const;
    std::string ProperDataDirectoryName() const;
    std::int64_t CacheHits() const { return FCacheHits; }
    std::int64_t CacheMisses() const { return FCacheMisses; }
    std::int64_t Reads() const { return FReads; }
    std::int64_t TotalReads() const { return FTotalReads; }
    std::int64_t Writes() const { return FWrites; }
    std::int32_t ReadAheadBuffers() const { return FReadAheadBuffers; }
    void SetReadAheadBuffers(std::int32_t Value) { FReadAheadBuffers = Value < 1 ? 1 : Value; }
    bool BufferAll() const { return FBufferAll; }
    void SetBufferAll(bool Value) { FBufferAll = Value; }
    // Buffers cached now, and the number the cache may hold before recycling.
    std::int32_t CachedBuffers() const { return static_cast<std::int32_t>(FBuffers.size()); }
    std::int32_t BufferCapacity() const { return FMaxBuffers; }
    std::int32_t QueuedWrites() const { return static_cast<std::int32_t>(FWriteBuffers.size()); }
    // The cached buffer of block `Number`, or null (no pin, no statistics).
    TBuffer* FindBuffer(std::int32_t Number) const;
    // True when a cached block holds changes the file lacks.
    bool HoldsDirtyBuffers() const;

    // The bytes one cached buffer costs besides its image.
    static constexpr std::int64_t BufferObjectSize = 128;

protected:
    // Whether cached blocks keep their disk image (invariant 8): for files
    // whose blocks a change mostly overwrites in place.
    virtual bool KeepsDiskImages() const { return false; }
    void Overwriting(std::int64_t Offset, std::size_t Count) noexcept override;
    bool TableExclusive() const;
    void MarkWrittenTo();
    // An operating-system flush when the session forces one after every write.
    void FlushIfForced();

private:
    // A deque: a scan recycles the lowest-numbered buffers, and erasing at
    // the front of a vector would move every other entry each time.
    using TBufferList = std::deque<std::unique_ptr<TBuffer>>;

    std::int64_t BlockOffset(std::int32_t Number) const;
    TBufferList::iterator LowerBound(std::int32_t Number);
    TBuffer& AppendBlock(std::int32_t DefinitionPos, std::int32_t Number);
    TBuffer* LookUp(std::int32_t Number);
    bool ChangedByOthers(TBufferCursor* Cursor);
    TBufferRef ReadRun(TBufferCursor* Cursor, std::int32_t DefinitionPos, std::uint8_t Direction,
                       bool ReadAhead, std::int32_t Number);
    // `Read` of the Count blocks were read whole from the file.
    void FillRun(std::int32_t DefinitionPos, std::int32_t First, std::int32_t Count, std::int32_t Read,
                 std::int32_t Number, TBufferRef& Wanted);
    void KeepDiskImage(TBuffer& Buffer, std::span<const std::uint8_t> Image);
    bool ShortReadTolerated() const;
    bool WrittenDuringRead(std::int32_t Number) const;
    TBuffer& ObtainBuffer(std::int32_t DefinitionPos, std::int32_t Number);
    TBuffer* LeastRecentlyUsedFree() const;
    TBuffer* FindVictim();
    bool MayRecycle() const;
    void InsertSorted(std::unique_ptr<TBuffer> Buffer);
    std::unique_ptr<TBuffer> RemoveSorted(TBuffer& Buffer);
    void MoveToFront(TBuffer& Buffer);
    void Unlink(TBuffer& Buffer);
    void DropBuffer(TBuffer& Buffer);
    std::vector<TBuffer*> WriteQueue();
    void WriteRun(const std::vector<TBuffer*>& Run);

    TBufferedFileOwner* FDataTable;
    std::vector<std::uint8_t> FReadBuffer;
    std::int64_t FReadSize = 0;
    std::int64_t FReadFilePos = -1;
    // Blocks inside the window of the read in progress that a flush wrote
    // after the read: their image in FReadBuffer is stale.
    std::vector<std::int32_t> FWrittenDuringRead;
    std::vector<std::uint8_t> FWriteBuffer;
    std::vector<std::uint8_t> FHeaderImage;
    TBuffer* FFirstBuffer = nullptr;
    TBuffer* FLastBuffer = nullptr;
    TBufferList FBuffers;
    // Where in FBuffers the last lookup ended: only a guess, checked before
    // use, so no change of FBuffers has to keep it right.
    mutable std::size_t FFoundAt = 0;
    std::vector<TBuffer*> FWriteBuffers;
    TBufferList FOrphans;
    std::int32_t FMaxBuffers = 1;
    std::int64_t FCacheHits = 0;
    std::int64_t FCacheMisses = 0;
    std::int64_t FReads = 0;
    std::int64_t FTotalReads = 0;
    std::int64_t FWrites = 0;
    std::int32_t FReadAheadBuffers = 1;
    bool FBufferAll = false;
};

}  // namespace cairn
