#pragma once
// The file services the database engine needs from the operating system, as a
// small interface so that tests can wrap it (short transfers, failures) and so
// that another operating system is one new implementation.
//
// Results are errno-style: 0 or a non-negative count on success, the `errno`
// value on failure. The engine turns errno values into its own error codes in
// one place; nothing here raises.
//
// Thread safety: a FileSystem may be used from any thread. One File may be
// used from several threads at once; its transfers are positioned, so they do
// not share a file position.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace harrowmark::platform {

// A count of bytes or a new size, or the errno value of a failure.
struct TFileResult {
    std::int64_t Value = 0;
    int Error = 0;

    bool Ok() const { return Error == 0; }
};

enum class TFileAccess { Read,
                         ReadWrite };

// How other opens of the same file are treated while this one is open:
// `None` refuses every other open (in this process too) and is refused while
// any other open exists; `ReadWrite` coexists with other `ReadWrite` opens.
enum class TFileShare { None,
                        ReadWrite };

enum class TFileDisposition {
    OpenExisting,  // fail with ENOENT when missing
    CreateAlways,  // create, or empty an existing file
    CreateNew,     // create; fail with EEXIST when the name exists (also as a link)
};

struct TFileOpenOptions {
    TFileAccess Access = TFileAccess::ReadWrite;
    TFileShare Share = TFileShare::ReadWrite;
    TFileDisposition Disposition = TFileDisposition::OpenExisting;
    bool SequentialScan = false;  // hint: the file is mostly read front to back
};

struct TFileInfo {
    bool Exists = false;
    bool IsRegular = false;
    // No write permission for anyone: the POSIX form of a read-only attribute.
    bool ReadOnly = false;
    std::uint64_t Size = 0;
    // Which file it is: two paths or opens name the same file exactly when
    // both numbers agree.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

// Whether two existing paths name one file.
inline bool SameFile(const TFileInfo& A, const TFileInfo& B)
{
    return A.Exists && B.Exists && A.Device == B.Device && A.Inode == B.Inode;
}

// One open of a file by the operating system.
class TFile {
public:
    virtual ~TFile() = default;

    // Reads up to `count` bytes at `offset`; fewer only at the end of the file.
    virtual TFileResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;

    // Writes `count` bytes at `offset`; fewer only when the device refuses more.
    virtual TFileResult WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) = 0;

    virtual TFileResult Size() = 0;

    // Sets the file's length (cuts or extends with zeros). Returns 0 or errno.
    virtual int Truncate(std::uint64_t size) = 0;

    // Forces written data to the device. Returns 0 or errno.
    virtual int Flush() = 0;

    // Takes an exclusive lock on bytes [offset, offset + length) without
    // waiting; `offset + length - 1` must not exceed 2^63 - 1 and length must
    // not be 0. Returns 0, EAGAIN when any part is held through another open
    // (of this process or another one), or another errno.
    virtual int Lock(std::uint64_t offset, std::uint64_t length) = 0;

    // Releases bytes [offset, offset + length) held through this open.
    virtual int Unlock(std::uint64_t offset, std::uint64_t length) = 0;

    // Takes a shared lock on the range without waiting: other shared locks
    // coexist with it, exclusive ones (Lock) are refused. Works on a file open
    // for reading only. Returns 0, EAGAIN or another errno.
    virtual int LockShared(std::uint64_t offset, std::uint64_t length) = 0;

    // Sets `held` when any byte of the range is locked, shared or exclusive,
    // through another open. Returns 0 or errno.
    virtual int LockHeldElsewhere(std::uint64_t offset, std::uint64_t length, bool& held) = 0;

    // Fills `info` for the file this open holds, whatever its name is now.
    // Returns 0 or errno.
    virtual int Stat(TFileInfo& info) = 0;
};

// A lock on a whole folder, shared or exclusive, taken without waiting. It
// belongs to this open of the folder, like the byte-range locks: two opens
// conflict inside one process as between processes. Closing releases it.
class TFolderLock {
public:
    virtual ~TFolderLock() = default;
    // Takes or changes the lock: 0, EWOULDBLOCK while another open holds it
    // in a conflicting way (then this open holds none), or another errno.
    virtual int Lock(bool exclusive) = 0;
    virtual int Unlock() = 0;
};

class TFileSystem {
public:
    virtual ~TFileSystem() = default;

    // Opens or creates `path`. On failure returns null and sets `error`.
    virtual std::unique_ptr<TFile> Open(const std::string& path, const TFileOpenOptions& options,
                                        int& error) = 0;

    // Fills `info` (Exists false when the path is missing). Returns 0 or errno
    // for failures other than a missing path.
    virtual int Stat(const std::string& path, TFileInfo& info) = 0;

    // Both refuse with EWOULDBLOCK while any open holds the file, in this
    // process or another one (the share rule covers the name too).
    virtual int Delete(const std::string& path) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    // Gives the file `from` the second name `to`; EEXIST when `to` exists.
    // Publishes a fully written file under its final name in one step.
    virtual int Link(const std::string& from, const std::string& to) = 0;

    // An open of `folder` (empty: the current folder) to lock it. On
    // failure returns null and sets `error`.
    virtual std::unique_ptr<TFolderLock> OpenFolderLock(const std::string& folder, int& error) = 0;

    // Names (not paths) of the entries of `folder`, without "." and "..".
    virtual int ListFolder(const std::string& folder, std::vector<std::string>& names) = 0;

    // The folder for temporary files, with a trailing '/'.
    virtual std::string TempFolder() = 0;

    // The process's current folder, with a trailing '/'.
    virtual std::string CurrentFolder() = 0;
};

// The real file system of the machine.
TFileSystem& SystemFileSystem();

}  // namespace harrowmark::platform
