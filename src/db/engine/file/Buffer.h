#pragma once
// TBuffer: one cached block of a TBufferedFile, and TBufferRef, the pin that
// keeps it from being recycled while a caller uses it.
//
// A buffer holds the block's in-memory image (BufferSize bytes), which may
// differ from its disk image (IOBlockSize bytes): Read turns a disk image into
// the in-memory one, Write the reverse. The record, page and BLOB block
// classes override Initialize, Read, Write and Copy for that; the base class
// copies bytes as they are (zero-filling whatever the other side lacks).
//
// States: cached clean; cached dirty (IsDirty); queued (dirty and WriteFlag,
// waiting in the file's write queue); in use (UseCount > 0, any of the
// former). Only clean buffers that are not in use are recycled.
//
// Mark a buffer dirty (SetDirty) after changing its image while holding it.
// Not thread-safe: a buffer belongs to its file's cache, which is used under
// its table's locks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cairn {

class TBufferedFile;

class TBuffer {
public:
    TBuffer(TBufferedFile& BufferedFile, std::uint32_t BufferSize);
    virtual ~TBuffer() = default;
    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;

    // Takes `Source`'s number, dirty flag and image (a buffer in a cache keeps
    // its own number: the cache is sorted by it).
    virtual void Copy(const TBuffer& Source);
    // Replaces the image with `Source` (at most BufferSize bytes) and marks dirty.
    virtual void CopyBuffer(std::span<const std::uint8_t> Source);
    // Copies the image into `Target` (at most its size).
    virtual void CopyToBuffer(std::span<std::uint8_t> Target) const;
    // Empties the buffer for a block of the given definition position (the
    // index a page belongs to): zero image, clean, no flags.
    virtual void Initialize(std::int32_t DefinitionPos);
    // Fills the image from the block's disk image.
    virtual void Read(std::span<const std::uint8_t> DiskImage);
    // Produces the block's disk image and clears the dirty and write flags.
    virtual void Write(std::span<std::uint8_t> DiskImage);
    virtual bool IsEqualTo(const TBuffer& Other) const;
    virtual bool IsEqualToBuffer(std::span<const std::uint8_t> Bytes) const;

    void IncUseCount() { ++FUseCount; }
    void DecUseCount()
    {
        if (FUseCount > 0)
            --FUseCount;
    }
    void ClearUseCount() { FUseCount = 0; }

    TBufferedFile& BufferedFile() const { return FBufferedFile; }
    bool IsDirty() const { return FIsDirty; }
    void SetDirty(bool Value = true) { FIsDirty = Value; }
    bool WriteFlag() const { return FWriteFlag; }
    bool ReadFlag() const { return FReadFlag; }
    std::uint16_t UseCount() const { return FUseCount; }
    std::int32_t Number() const { return FNumber; }
    std::uint32_t BufferSize() const { return static_cast<std::uint32_t>(FBuffer.size()); }
    std::uint32_t Size() const { return FSize; }
    void SetSize(std::uint32_t Value) { FSize = Value; }
    std::span<std::uint8_t> Data() { return FBuffer; }
    std::span<const std::uint8_t> Data() const { return FBuffer; }

protected:
    bool FIsDirty = false;
    bool FWriteFlag = false;
    bool FReadFlag = false;

private:
    friend class TBufferedFile;

    TBufferedFile& FBufferedFile;
    std::uint16_t FUseCount = 0;
    std::int32_t FNumber = 0;
    std::vector<std::uint8_t> FBuffer;
    std::uint32_t FSize = 0;
    TBuffer* FNextBuffer = nullptr;  // towards the least recently used end
    TBuffer* FPrevBuffer = nullptr;  // towards the most recently used end
    bool FCached = false;            // in its file's cache
    bool FOrphan = false;            // dropped from the cache while in use
    // The block as the file holds it, where its file keeps that (see
    // TBufferedFile); empty: not known.
    std::vector<std::uint8_t> FDiskImage;
};

// A pinned buffer: holds one use of a buffer obtained from GetBuffer and
// releases it (PutBuffer) when destroyed or reset, also when an exception
// passes. Move-only. Release every pin before its file is closed or destroyed.
class TBufferRef {
public:
    TBufferRef() = default;
    ~TBufferRef() { Release(); }
    TBufferRef(TBufferRef&& Other) noexcept;
    TBufferRef& operator=(TBufferRef&& Other) noexcept;
    TBufferRef(const TBufferRef&) = delete;
    TBufferRef& operator=(const TBufferRef&) = delete;

    TBuffer* get() const { return FBuffer; }
    TBuffer* operator->() const { return FBuffer; }
    TBuffer& operator*() const { return *FBuffer; }
    explicit operator bool() const { return FBuffer != nullptr; }

    // The buffer as the file's own buffer class.
    template <class TKind>
    TKind& As() const
    {
        return static_cast<TKind&>(*FBuffer);
    }

    // Releases the pin now (PutBuffer: a dirty buffer is queued for writing).
    void Release() noexcept;

private:
    friend class TBufferedFile;
    explicit TBufferRef(TBuffer& Buffer) : FBuffer(&Buffer) {}

    TBuffer* FBuffer = nullptr;
};

}  // namespace cairn
