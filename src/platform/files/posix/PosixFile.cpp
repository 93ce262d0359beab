/*
 * Reads, writes, measures, resizes, flushes and locks one open file through its descriptor, which
 * the object closes when destroyed. Transfers pass their own offset to the system, so they neither
 * use nor move a file position. Failures come back as errno values, and a transfer also reports
 * the bytes done before its failure. Lock changes go through SetLock, which checks the range
 * first; two queries ask about the locks of other opens without taking any.
 */
#include "platform/files/posix/PosixFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace harrowmark::platform {
namespace {

constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

bool ValidRange(std::uint64_t offset, std::uint64_t length)
{
    // The last byte, offset + length - 1, must not pass kMaxOffset; subtracting instead of adding
    // keeps the test from wrapping. At offset kMaxOffset a length of 1 passes (0 <= 0) and 2 fails
    // (1 <= 0). Zero is refused because fcntl takes it as "to the end of the file, however far it
    // grows".
    return length != 0 && offset <= kMaxOffset && length - 1 <= kMaxOffset - offset;
}

}  // namespace

void FillFileInfo(const struct stat& st, TFileInfo& info)
{
    info = TFileInfo{};
    info.Exists = true;
    info.IsRegular = S_ISREG(st.st_mode);
    // True only when nobody has a write bit: 0444 is read-only, 0464 is not. It does not say
    // whether this process may write.
    info.ReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    info.Size = static_cast<std::uint64_t>(st.st_size);
    info.Device = static_cast<std::uint64_t>(st.st_dev);
    info.Inode = static_cast<std::uint64_t>(st.st_ino);
}

TPosixFile::TPosixFile(int fd, bool writable) : FFd(fd), FWritable(writable) {}

TPosixFile::~TPosixFile()
{
    ::close(FFd);
}

TFileResult TPosixFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    if (offset > kMaxOffset)
        return {0, EINVAL};
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // The system may transfer less than asked: of 100 bytes, 60 may come first, then 40 are asked
    // for at offset + 60.
    while (done < count) {
        const ssize_t n = ::pread(FFd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {static_cast<std::int64_t>(done), errno};
        }
        if (n == 0)
            break;  // end of file
        done += static_cast<std::size_t>(n);
    }
    return {static_cast<std::int64_t>(done), 0};
}

TFileResult TPosixFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t count)
{
    if (offset > kMaxOffset)
        return {0, EINVAL};
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(FFd, in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {static_cast<std::int64_t>(done), errno};
        }
        // A write of nothing sets no errno and would repeat forever, so it ends the loop as a full
        // disk.
        if (n == 0)
            return {static_cast<std::int64_t>(done), ENOSPC};
        done += static_cast<std::size_t>(n);
    }
    return {static_cast<std::int64_t>(done), 0};
}

int TPosixFile::Stat(TFileInfo& info)
{
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        return errno;
    FillFileInfo(st, info);
    return 0;
}

TFileResult TPosixFile::Size()
{
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        return {0, errno};
    return {static_cast<std::int64_t>(st.st_size), 0};
}

int TPosixFile::Truncate(std::uint64_t size)
{
    if (size > kMaxOffset)
        return EINVAL;
    while (::ftruncate(FFd, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int TPosixFile::Flush()
{
    // fdatasync also writes the metadata needed to read the data back, such as a changed size, but
    // not the timestamps.
    return ::fdatasync(FFd) == 0 ? 0 : errno;
}

namespace {

struct flock Region(short type, std::uint64_t offset, std::uint64_t length)
{
    struct flock region {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = static_cast<off_t>(offset);
    region.l_len = static_cast<off_t>(length);
    region.l_pid = 0;  // required for open-file-description locks
    return region;
}

}  // namespace

int TPosixFile::SetLock(short type, std::uint64_t offset, std::uint64_t length)
{
    if (!ValidRange(offset, length))
        return EINVAL;
    struct flock region = Region(type, offset, length);
    if (::fcntl(FFd, F_OFD_SETLK, &region) == 0)
        return 0;
    // POSIX lets a conflicting lock fail with either code; callers see just EAGAIN for "held by
    // another open".
    return (errno == EACCES || errno == EAGAIN) ? EAGAIN : errno;
}

bool TPosixFile::HeldElsewhere(std::uint64_t offset, std::uint64_t length)
{
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = static_cast<off_t>(offset);
    region.l_len = static_cast<off_t>(length);
    region.l_pid = 0;
    // The system overwrites region with a conflicting lock, or sets its type to F_UNLCK when there
    // is none. A failed query counts as held, so Lock refuses rather than grants on doubt.
    return ::fcntl(FFd, F_OFD_GETLK, &region) != 0 || region.l_type != F_UNLCK;
}

int TPosixFile::Lock(std::uint64_t offset, std::uint64_t length)
{
    if (FWritable)
        return SetLock(F_WRLCK, offset, length);
    // A descriptor open only for reading can take only a read lock, and two
    // read locks do not exclude each other. So a read-only open takes its
    // read lock and then refuses if any other open holds any lock on the
    // range: of two racing read-only opens at least one gives way, never
    // neither. Checking first keeps a refused attempt from releasing bytes
    // this open held already.
    if (!ValidRange(offset, length))
        return EINVAL;
    if (HeldElsewhere(offset, length))
        return EAGAIN;
    if (const int error = SetLock(F_RDLCK, offset, length); error != 0)
        return error;
    // Another open may have locked the range since the first check; now that our read lock is
    // visible, each of two racers sees the other.
    if (!HeldElsewhere(offset, length))
        return 0;
    SetLock(F_UNLCK, offset, length);
    return EAGAIN;
}

int TPosixFile::Unlock(std::uint64_t offset, std::uint64_t length)
{
    return SetLock(F_UNLCK, offset, length);
}

int TPosixFile::LockShared(std::uint64_t offset, std::uint64_t length)
{
    return SetLock(F_RDLCK, offset, length);
}

int TPosixFile::LockHeldElsewhere(std::uint64_t offset, std::uint64_t length, bool& held)
{
    // Stays false on failure too, so the returned error must be looked at first.
    held = false;
    if (!ValidRange(offset, length))
        return EINVAL;
    // Asking about an exclusive lock reports every lock of another open,
    // shared ones included; this open's own locks never conflict.
    struct flock region = Region(F_WRLCK, offset, length);
    if (::fcntl(FFd, F_OFD_GETLK, &region) != 0)
        return errno;
    held = region.l_type != F_UNLCK;
    return 0;
}

}  // namespace harrowmark::platform
