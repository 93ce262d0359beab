// TDataDirectoryLocks: creating and opening the lock file.
#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/session/DataDirectoryLocks.h"
#include "db/engine/session/LockFileFormat.h"
#include "platform/Clock.h"
#include "platform/files/FileSystem.h"

#include <cerrno>

namespace cairn {

namespace platform = harrowmark::platform;

namespace {

constexpr int OpenAttempts = 11;
// Milliseconds slept after each failed attempt, the last one included, so a lock file that exists
// but cannot be opened holds Open up for about 11 x 100 = 1100 ms.
constexpr std::uint32_t OpenPause = 100;

// Bytes far above the small layout's regions and far below the large one's,
// so the same two offsets mean the same thing to both.
constexpr std::uint64_t SmallLayoutMarker = std::uint64_t{1} << 40;
// One byte above the other marker, so the two one-byte locks never overlap.
constexpr std::uint64_t LargeLayoutMarker = SmallLayoutMarker + 1;

bool Exists(platform::FileSystem& FileSystem, const std::string& Path)
{
    // A failed Stat counts as a missing file.
    platform::FileInfo info;
    return FileSystem.Stat(Path, info) == 0 && info.Exists;
}

}  // namespace

void TDataDirectoryLocks::Open()
{
    if (FDataDirectory.InMemory())
        return;  // in-memory tables live and die with this process
    platform::FileSystem& fileSystem = FileSystem();
    const std::string name = LockFileName();
    // Not final: another process may have made the file meanwhile, and an OpenAttempt that gets it
    // open sets FReadOnly anew from the access it obtained.
    if (!Exists(fileSystem, name) && !CreateLockFile())
        FReadOnly = true;
    // Without a file there is nothing to wait for, so the loop ends at once instead of using up
    // its pauses.
    for (int attempt = 0; attempt < OpenAttempts && Exists(fileSystem, name); ++attempt) {
        if (OpenAttempt())
            return;
        platform::SystemClock().Sleep(OpenPause);
    }
    // FLockFile is empty here, which is what LockFree() reports.
    FReadOnly = true;
}

bool TDataDirectoryLocks::CreateLockFile()
{
    platform::FileSystem& fileSystem = FileSystem();
    const std::vector<std::uint8_t> bytes = EncodeLockFile(NextUpdateCount(0), FDataDirectory.ListTableNames());
    platform::FileOpenOptions options;
    options.Disposition = platform::FileDisposition::CreateNew;
    options.WritableByAll = true;
    std::string temporary;
    std::unique_ptr<platform::File> file;
    // Starting with EEXIST makes the loop run once; after that only a name collision asks for
    // another temporary name.
    for (int error = EEXIST; error == EEXIST;) {
        temporary = DataEngine().GetTempFileName(FDataDirectory.Directory(), ".lck");
        file = fileSystem.Open(temporary, options, error);
    }
    if (!file)
        return false;
    const platform::FileResult written = file->WriteAt(0, bytes.data(), bytes.size());
    // A short write counts as a failure, because a list cut off in the middle must not be linked
    // into place.
    bool ok = written.Ok() && written.Value == static_cast<std::int64_t>(bytes.size()) && file->Flush() == 0;
    file.reset();
    // Whoever links first wins; everybody then opens that one file.
    if (ok) {
        const int error = fileSystem.Link(temporary, LockFileName());
        ok = error == 0 || error == EEXIST;
    }
    // Removes only the temporary name; a file that was linked lives on under the lock file's name.
    fileSystem.Delete(temporary);
    return ok;
}

bool TDataDirectoryLocks::OpenAttempt()
{
    platform::FileSystem& fileSystem = FileSystem();
    platform::FileInfo info;
    if (fileSystem.Stat(LockFileName(), info) != 0 || !info.Exists)
        return false;
    platform::FileOpenOptions options;
    options.Access = info.ReadOnly ? platform::FileAccess::Read : platform::FileAccess::ReadWrite;
    int error = 0;
    FLockFile = fileSystem.Open(LockFileName(), options, error);
    if (!FLockFile && options.Access == platform::FileAccess::ReadWrite) {
        options.Access = platform::FileAccess::Read;
        FLockFile = fileSystem.Open(LockFileName(), options, error);
    }
    if (!FLockFile)
        return false;
    FReadOnly = options.Access == platform::FileAccess::Read;
    CheckLayout();
    // Entries already in memory are kept, not read again.
    if (FDataTableLocksList.empty()) {
        try {
            ReadTableListLocked();
        } catch (const ECairnEngineError&) {
            // Dropping the file lets the next attempt in Open start afresh, for example after a
            // busy table-list lock.
            FLockFile.reset();
            FListRead = false;
            return false;
        }
    }
    return true;
}

void TDataDirectoryLocks::CheckLayout()
{
    const bool large = DataEngine().LargeFileSupport();
    const std::uint64_t own = large ? LargeLayoutMarker : SmallLayoutMarker;
    const std::uint64_t other = large ? SmallLayoutMarker : LargeLayoutMarker;
    bool held = false;
    // Our own marker is locked before the other one is tested: when two processes with different
    // layouts open at the same moment, at least one of them then sees the other.
    int error = FLockFile->LockShared(own, 1);
    if (error == 0)
        error = FLockFile->LockHeldElsewhere(other, 1, held);
    if (error == 0 && !held)
        return;
    // Raised outside the try block of OpenAttempt, so a layout conflict leaves Open at once
    // without retries. EACCES stands in when the other marker is held, as no call failed.
    FLockFile.reset();
    RaiseLockError(CAIRN_LOCKREADLOCK, {TLockOutcome::Failed, error == 0 ? EACCES : error});
}

}  // namespace cairn
