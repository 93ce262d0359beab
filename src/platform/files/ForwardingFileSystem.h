#pragma once
// A FileSystem that hands every folder operation to another one, and a File
// that hands every call to another open, for the test layers that sit
// between the engine and the disk and change only some of what happens to
// the files they open.
//
// Ownership: the target file system must outlive this object; a forwarding
// file owns its target open.

#include "platform/files/FileSystem.h"

#include <memory>
#include <utility>

namespace harrowmark::platform {

class TForwardingFile : public TFile {
public:
    explicit TForwardingFile(std::unique_ptr<TFile> target) : FTarget(std::move(target)) {}

    TFileResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        return FTarget->ReadAt(offset, buffer, count);
    }
    TFileResult WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override
    {
        return FTarget->WriteAt(offset, buffer, count);
    }
    TFileResult Size() override { return FTarget->Size(); }
    int Truncate(std::uint64_t size) override { return FTarget->Truncate(size); }
    int Flush() override { return FTarget->Flush(); }
    int Lock(std::uint64_t offset, std::uint64_t length) override { return FTarget->Lock(offset, length); }
    int Unlock(std::uint64_t offset, std::uint64_t length) override { return FTarget->Unlock(offset, length); }
    int LockShared(std::uint64_t offset, std::uint64_t length) override
    {
        return FTarget->LockShared(offset, length);
    }
    int LockHeldElsewhere(std::uint64_t offset, std::uint64_t length, bool& held) override
    {
        return FTarget->LockHeldElsewhere(offset, length, held);
    }
    int Stat(TFileInfo& info) override { return FTarget->Stat(info); }

protected:
    std::unique_ptr<TFile> FTarget;
};

class TForwardingFileSystem : public TFileSystem {
public:
    explicit TForwardingFileSystem(TFileSystem& target) : FTarget(target) {}

    int Stat(const std::string& path, TFileInfo& info) override { return FTarget.Stat(path, info); }
    int Delete(const std::string& path) override { return FTarget.Delete(path); }
    int Rename(const std::string& from, const std::string& to) override { return FTarget.Rename(from, to); }
    int Link(const std::string& from, const std::string& to) override { return FTarget.Link(from, to); }
    std::unique_ptr<TFolderLock> OpenFolderLock(const std::string& folder, int& error) override
    {
        return FTarget.OpenFolderLock(folder, error);
    }
    int ListFolder(const std::string& folder, std::vector<std::string>& names) override
    {
        return FTarget.ListFolder(folder, names);
    }
    std::string TempFolder() override { return FTarget.TempFolder(); }
    std::string CurrentFolder() override { return FTarget.CurrentFolder(); }

protected:
    TFileSystem& FTarget;
};

}  // namespace harrowmark::platform
