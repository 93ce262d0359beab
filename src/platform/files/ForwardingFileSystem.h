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

class ForwardingFile : public File {
public:
    explicit ForwardingFile(std::unique_ptr<File> target) : target_(std::move(target)) {}

    FileResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        return target_->ReadAt(offset, buffer, count);
    }
    FileResult WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override
    {
        return target_->WriteAt(offset, buffer, count);
    }
    FileResult Size() override { return target_->Size(); }
    int Truncate(std::uint64_t size) override { return target_->Truncate(size); }
    int Flush() override { return target_->Flush(); }
    int Lock(std::uint64_t offset, std::uint64_t length) override { return target_->Lock(offset, length); }
    int Unlock(std::uint64_t offset, std::uint64_t length) override { return target_->Unlock(offset, length); }
    int LockShared(std::uint64_t offset, std::uint64_t length) override
    {
        return target_->LockShared(offset, length);
    }
    int LockHeldElsewhere(std::uint64_t offset, std::uint64_t length, bool& held) override
    {
        return target_->LockHeldElsewhere(offset, length, held);
    }
    int Stat(FileInfo& info) override { return target_->Stat(info); }

protected:
    std::unique_ptr<File> target_;
};

class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

    int Stat(const std::string& path, FileInfo& info) override { return target_.Stat(path, info); }
    int Delete(const std::string& path) override { return target_.Delete(path); }
    int Rename(const std::string& from, const std::string& to) override { return target_.Rename(from, to); }
    int Link(const std::string& from, const std::string& to) override { return target_.Link(from, to); }
    std::unique_ptr<FolderLock> OpenFolderLock(const std::string& folder, int& error) override
    {
        return target_.OpenFolderLock(folder, error);
    }
    int ListFolder(const std::string& folder, std::vector<std::string>& names) override
    {
        return target_.ListFolder(folder, names);
    }
    std::string TempFolder() override { return target_.TempFolder(); }
    std::string CurrentFolder() override { return target_.CurrentFolder(); }

protected:
    FileSystem& target_;
};

}  // namespace harrowmark::platform
