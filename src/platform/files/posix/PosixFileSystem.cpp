#include "platform/files/FileSystem.h"
#include "platform/files/posix/PosixFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harrowmark::platform {
namespace {

std::string WithTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

int FlagsFor(const TFileOpenOptions& options)
{
    int flags = O_CLOEXEC;
    flags |= options.Access == TFileAccess::ReadWrite ? O_RDWR : O_RDONLY;
    // O_TRUNC would empty a file that another process holds before the share
    // check below could refuse us, so creation truncates only after it.
    if (options.Disposition == TFileDisposition::CreateAlways)
        flags |= O_CREAT;
    if (options.Disposition == TFileDisposition::CreateNew)
        flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    return flags;
}

// Applies the share rule: a whole-file advisory lock, shared or exclusive.
int TakeShareLock(int fd, TFileShare share)
{
    const int operation = (share == TFileShare::None ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, operation) != 0) {
        if (errno == EWOULDBLOCK)
            return EWOULDBLOCK;
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Whether `fd` is still the file the path names: a delete or rename by
// another process between our open and our share lock leaves us a file
// nobody else can find.
bool StillNamed(int fd, const std::string& path)
{
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Runs `change` (a delete or rename of `path`) while holding the file's
// share lock exclusively: refused with EWOULDBLOCK while any open holds the
// file, in this process or another one.
template <class TChange>
int WhileNobodyHoldsIt(const std::string& path, TChange change)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = TakeShareLock(fd, TFileShare::None);
    if (error == 0)
        error = change();
    ::close(fd);
    return error;
}

// A folder's lock is a whole-file advisory lock on an open of the folder.
// The share rule of the files inside it is the same kind of lock, but on
// their own opens, so the two never meet.
class TPosixFolderLock final : public TFolderLock {
public:
    explicit TPosixFolderLock(int fd) : FFd(fd) {}
    ~TPosixFolderLock() override { ::close(FFd); }
    TPosixFolderLock(const TPosixFolderLock&) = delete;
    TPosixFolderLock& operator=(const TPosixFolderLock&) = delete;

    int Lock(bool exclusive) override { return TakeShareLock(FFd, exclusive ? TFileShare::None : TFileShare::ReadWrite); }

    int Unlock() override
    {
        while (::flock(FFd, LOCK_UN) != 0) {
            if (errno != EINTR)
                return errno;
        }
        return 0;
    }

private:
    int FFd;
};

class TPosixFileSystem final : public TFileSystem {
public:
    std::unique_ptr<TFile> Open(const std::string& path, const TFileOpenOptions& options,
                                int& error) override
    {
        // A few rounds: each lost race means the path changed under us.
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Without the access time: a table's files are read right after
            // each write (change detection, the journal's check), and each
            // such read would dirty the inode. Refused where we do not own
            // the file; then as usual.
            int fd = ::open(path.c_str(), FlagsFor(options) | O_NOATIME, 0666);
            if (fd < 0 && errno == EPERM)
                fd = ::open(path.c_str(), FlagsFor(options), 0666);
            if (fd < 0) {
                error = errno;
                return nullptr;
            }
            const bool writable = options.Access == TFileAccess::ReadWrite;
            auto file = std::make_unique<TPosixFile>(fd, writable);
            error = TakeShareLock(fd, options.Share);
            if (error != 0)
                return nullptr;
            if (!StillNamed(fd, path))
                continue;
            if (options.Disposition == TFileDisposition::CreateAlways)
                error = file->Truncate(0);
            if (error != 0)
                return nullptr;
            if (options.SequentialScan)
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            return file;
        }
        error = ENOENT;
        return nullptr;
    }

    int Stat(const std::string& path, TFileInfo& info) override
    {
        info = TFileInfo{};
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return (errno == ENOENT || errno == ENOTDIR) ? 0 : errno;
        FillFileInfo(st, info);
        return 0;
    }

    int Delete(const std::string& path) override
    {
        return WhileNobodyHoldsIt(path, [&path] { return ::unlink(path.c_str()) == 0 ? 0 : errno; });
    }

    int Rename(const std::string& from, const std::string& to) override
    {
        return WhileNobodyHoldsIt(from, [&from, &to] { return Move(from, to); });
    }

private:
    static int Move(const std::string& from, const std::string& to)
    {
        // Like a move on a desktop system: never replace an existing file.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL)
            return errno;
        // The file system cannot refuse replacing by itself: check first.
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0)
            return EEXIST;
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

public:
    int Link(const std::string& from, const std::string& to) override
    {
        return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

    std::unique_ptr<TFolderLock> OpenFolderLock(const std::string& folder, int& error) override
    {
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return nullptr;
        }
        return std::make_unique<TPosixFolderLock>(fd);
    }

    int ListFolder(const std::string& folder, std::vector<std::string>& names) override
    {
        names.clear();
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            return errno;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        return 0;
    }

    std::string TempFolder() override
    {
        std::error_code ignored;
        const auto path = std::filesystem::temp_directory_path(ignored);
        return WithTrailingSlash(path.empty() ? "/tmp" : path.string());
    }

    std::string CurrentFolder() override
    {
        std::error_code ignored;
        return WithTrailingSlash(std::filesystem::current_path(ignored).string());
    }
};

}  // namespace

TFileSystem& SystemFileSystem()
{
    static TPosixFileSystem system;
    return system;
}

}  // namespace harrowmark::platform
