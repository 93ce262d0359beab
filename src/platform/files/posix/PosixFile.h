#pragma once
// The Linux file: positioned transfers, share rules and byte-range locks.
//
// Share rules have no mandatory form on Linux, so every open takes an
// advisory whole-file `flock` (shared, or exclusive for `TFileShare::None`):
// cooperating opens refuse each other exactly as share modes would.
// `flock` and record locks are independent of each other on Linux, so this
// does not disturb the byte-range locks.
//
// Byte-range locks are open-file-description locks (`F_OFD_SETLK`). Classic
// `fcntl` record locks belong to the process: a second open of the same file
// in one process would silently share them, and closing any descriptor of the
// file would drop them all. Open-file-description locks belong to the open,
// so two opens of one file conflict inside one process as they do between
// processes, and closing one open leaves the other's locks alone. The engine
// uses every lock as an exclusive one, also through read-only opens (see Lock).
//
// Deleting or renaming takes the share lock exclusively for the change, so a
// file another open holds keeps its name; an open checks after taking its
// share lock that the path still names the file it opened.

#include "platform/files/FileSystem.h"

#include <sys/stat.h>

namespace harrowmark::platform {

// What Stat reports of a file the system described in `st`.
void FillFileInfo(const struct stat& st, TFileInfo& info);

class TPosixFile final : public TFile {
public:
    // Takes ownership of the descriptor `fd`.
    TPosixFile(int fd, bool writable);
    ~TPosixFile() override;
    TPosixFile(const TPosixFile&) = delete;
    TPosixFile& operator=(const TPosixFile&) = delete;

    TFileResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
    TFileResult WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override;
    TFileResult Size() override;
    int Truncate(std::uint64_t size) override;
    int Flush() override;
    int Lock(std::uint64_t offset, std::uint64_t length) override;
    int Unlock(std::uint64_t offset, std::uint64_t length) override;
    int LockShared(std::uint64_t offset, std::uint64_t length) override;
    int LockHeldElsewhere(std::uint64_t offset, std::uint64_t length, bool& held) override;
    int Stat(TFileInfo& info) override;

private:
    int SetLock(short type, std::uint64_t offset, std::uint64_t length);
    // Whether another open (of any process) holds a lock on part of the range.
    bool HeldElsewhere(std::uint64_t offset, std::uint64_t length);

    int FFd;
    bool FWritable;
};

}  // namespace harrowmark::platform
