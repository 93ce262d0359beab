#pragma once
// TMemoryFile: a base file held in memory, registered under a name like a
// disk file. Its content is the concatenation of 65536-byte chunks; the
// allocation (FileBufferSize) is the size rounded up to whole chunks, and a
// size of 0 frees every chunk. Bytes beyond the size read as zeros once the
// file grows over them again. Locks are the base file's lock list alone.

#include "db/engine/file/BaseFile.h"

#include <array>
#include <memory>

namespace cairn {

class TMemoryFile final : public TBaseFile {
public:
    static constexpr std::size_t ChunkSize = 65536;

    TMemoryFile(TDataEngine& DataEngine, std::string FileName);

    std::int64_t FileSize() override;
    std::int32_t CreateNew() override;
    std::int32_t Open() override;
    std::int32_t Rename(const std::string& NewFileName) override;
    std::int32_t Delete() override;
    std::int64_t Read(std::int32_t Handle, void* Buffer, std::size_t Count) override;
    std::int64_t Write(std::int32_t Handle, const void* Buffer, std::size_t Count) override;
    bool Flush(std::int32_t Handle) override;

    std::uint64_t FileBufferSize() const { return FFileBufferSize; }

private:
    using TChunk = std::array<std::uint8_t, ChunkSize>;

    // Grows or shrinks the content to `Size` bytes; false when memory runs out.
    bool SetSize(std::uint64_t Size);

    std::vector<std::unique_ptr<TChunk>> FFileBuffers;
    std::uint64_t FFileBufferSize = 0;
};

}  // namespace cairn
