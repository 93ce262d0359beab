#pragma once
// A FileSystem that hands every folder operation to another one, for the
// test layers that sit between the engine and the disk and change only what
// happens to the files they open.
//
// Ownership: the target file system must outlive this object.

#include "platform/files/FileSystem.h"

namespace harrowmark::platform {

class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

    int Stat(const std::string& path, FileInfo& info) override { return target_.Stat(path, info); }
    int Delete(const std::string& path) override { return target_.Delete(path); }
    int Rename(const std::string& from, const std::string& to) override { return target_.Rename(from, to); }
    int Link(const std::string& from, const std::string& to) override { return target_.Link(from, to); }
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
