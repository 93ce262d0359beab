/*
 * Makes a folder's lock file so that it appears under its real name only when complete: the
 * contents go to a temporary file, which is then linked to that name. The results are 0 or an
 * errno. Both the first creation by a session and RebuildLockFile publish while holding the folder
 * lock exclusively, which keeps others from opening or making the file meanwhile.
 */
#include "db/engine/session/LockFileCreation.h"

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/session/LockAttempts.h"
#include "db/engine/session/LockFileFormat.h"
#include "platform/Platform.h"
#include "platform/files/Files.h"

#include <cerrno>

namespace cairn {

namespace platform = harrowmark::platform;

int PublishLockFile(TDataEngine& Engine, const std::string& Folder, const std::vector<std::string>& Names)
{
    platform::TFileSystem& fileSystem = Engine.Service<TFileRegistry>().FileSystem();
    const std::vector<std::uint8_t> bytes = EncodeLockFile(NextUpdateCount(0), Names);
    platform::TFileOpenOptions options;
    options.Disposition = platform::TFileDisposition::CreateNew;
    std::string temporary;
    std::unique_ptr<platform::TFile> file;
    int error = EEXIST;
    // Starting from EEXIST makes the loop run at least once; a temporary name that another process
    // took first is replaced by a new one.
    while (error == EEXIST) {
        temporary = Engine.GetTempFileName(Folder, ".lck");
        file = fileSystem.Open(temporary, options, error);
    }
    if (!file)
        return error;
    const platform::TFileResult written = file->WriteAt(0, bytes.data(), bytes.size());
    // A short write reports no error of its own, so it is turned into ENOSPC and the incomplete
    // file is not linked.
    error = !written.Ok() ? written.Error : written.Value != static_cast<std::int64_t>(bytes.size()) ? ENOSPC
                                                                                                     : 0;
    if (error == 0)
        error = file->Flush();
    file.reset();
    if (error == 0) {
        error = fileSystem.Link(temporary, Folder + Engine.FLockFileName);
        // Link does not replace an existing file. A lock file already there serves as well, so
        // this counts as success.
        if (error == EEXIST)
            error = 0;
    }
    // Runs after failures too. After a successful link the contents live on under the real name.
    fileSystem.Delete(temporary);
    return error;
}

int PublishLockFile(const TDataDirectory& Directory)
{
    return PublishLockFile(Directory.DataEngine(), Directory.Directory(), Directory.ListTableNames());
}

int RebuildLockFile(TDataEngine& Engine, const std::string& Folder)
{
    platform::TFileSystem& fileSystem = Engine.Service<TFileRegistry>().FileSystem();
    int error = 0;
    const std::unique_ptr<platform::TFolderLock> folderLock = fileSystem.OpenFolderLock(Folder, error);
    if (!folderLock)
        return error;
    // A second of tries: a program at work holds the folder for moments.
    const TLockResult locked =
        RetryLock({300, 3}, Engine.Service<TFileRegistry>().Clock(), [&] { return folderLock->Lock(true); });
    // Busy may carry EAGAIN or EACCES; the caller gets EWOULDBLOCK for both.
    if (!locked.Locked())
        return locked.Outcome == TLockOutcome::Busy ? EWOULDBLOCK : locked.Error;
    // Refused while any process has the file open, even an idle one.
    error = fileSystem.Delete(Folder + Engine.FLockFileName);
    // A folder without a lock file is no obstacle, as a new one is made next. The table names are
    // gathered while the folder lock is still held.
    if (error != 0 && error != ENOENT)
        return error;
    return PublishLockFile(Engine, Folder, FolderTableNames(Engine, Folder));
}

}  // namespace cairn
