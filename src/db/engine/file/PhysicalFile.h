#pragma once
// TPhysicalFile: a base file on disk. All logical opens share one operating-
// system open, made by the first Open (or CreateNew) and closed with the last
// handle.
//
// First open: the file's attributes are read (missing -> 11010); a file
// without write permission for anyone is read-only and marked read-only. It
// is opened for reading, or reading and writing, sharing nothing when
// exclusive and reading and writing otherwise, with the sequential-scan hint.
// A read-write open that fails is retried read-only; on success the file is
// read-only for this process but not marked read-only.
// CreateNew: create-always, reading and writing, sharing nothing.

#include "db/engine/file/BaseFile.h"

#include <memory>

namespace harrowmark::platform {
class TFile;
class TFileSystem;
}  // namespace harrowmark::platform

namespace cairn {

class TPhysicalFile final : public TBaseFile {
public:
    TPhysicalFile(TDataEngine& DataEngine, harrowmark::platform::TFileSystem& FileSystem,
                  std::string FileName);
    ~TPhysicalFile() override;

    std::int64_t FileSize() override;
    std::int32_t CreateNew() override;
    std::int32_t Open() override;
    std::int32_t Close(std::int32_t Handle) override;
    std::int32_t Rename(const std::string& NewFileName) override;
    std::int32_t Delete() override;
    std::int64_t Read(std::int32_t Handle, void* Buffer, std::size_t Count) override;
    std::int64_t Write(std::int32_t Handle, const void* Buffer, std::size_t Count) override;
    bool Flush(std::int32_t Handle) override;

    bool IsOpen() const { return FPhysicalHandle != nullptr; }

protected:
    bool LockMedium(std::uint64_t Length, std::uint64_t Offset) override;
    bool UnlockMedium(std::uint64_t Length, std::uint64_t Offset) override;

private:
    harrowmark::platform::TFileSystem& FFileSystem;
    std::unique_ptr<harrowmark::platform::TFile> FPhysicalHandle;
};

}  // namespace cairn
