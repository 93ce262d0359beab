// TDataDirectoryLocks: creating and opening the lock file, the folder lock,
// and the lock point that notices a lock file deleted or replaced.
#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/file/OSErrorMap.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/session/DataDirectoryLocks.h"
#include "db/engine/session/LockFileCreation.h"
#include "db/engine/session/LockFileFormat.h"
#include "platform/Platform.h"

#include <cerrno>

namespace cairn {

namespace platform = harrowmark::platform;

namespace {

// About a second of tries at opening, as many processes opening a fresh
// folder at once take turns at the folder lock; a lock point tries briefly.
constexpr int OpenAttempts = 60;
constexpr int LockPointAttempts = 25;

// Bytes far above the small layout's regions and far below the large one's,
// so the same two offsets mean the same thing to both.
constexpr std::uint64_t SmallLayoutMarker = std::uint64_t{1} << 40;
// One byte above the other marker, so the two one-byte locks never overlap.
constexpr std::uint64_t LargeLayoutMarker = SmallLayoutMarker + 1;

bool Exists(platform::TFileSystem& FileSystem, const std::string& Path)
{
    platform::TFileInfo info;
    return FileSystem.Stat(Path, info) == 0 && info.Exists;
}

// A failure to open for writing that writing will never get past.
bool NoRightToWrite(int Error)
{
    return Error == EACCES || Error == EPERM || Error == EROFS;
}

}  // namespace

void TDataDirectoryLocks::Open()
{
    if (FDataDirectory.InMemory())
        return;  // in-memory tables live and die with this process
    int error = 0;
    FFolderLock = FileSystem().OpenFolderLock(FDataDirectory.Directory(), error);
    const bool attached = Attach(OpenAttempts);
    UnlockFolder();
    if (!attached && FCannotCreate)
        FReadOnly = true;
}

bool TDataDirectoryLocks::Attach(int Attempts)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (attempt > 0)
            Clock().Sleep(1 + DataEngine().Random(20));
        if (!LockFolder(false))
            continue;  // a lock file is being made: it will be there shortly
        TOpenResult result = OpenAttempt();
        if (result == TOpenResult::Missing && LockFolder(true)) {
            // Nobody works under a lock file now, and nobody can open or
            // make one until we let go.
            const int error = Exists(FileSystem(), LockFileName()) ? 0 : PublishLockFile(FDataDirectory);
            if (error != 0) {
                FCannotCreate = true;
                return false;
            }
            result = LockFolder(false) ? OpenAttempt() : TOpenResult::Busy;
        }
        if (result == TOpenResult::Opened) {
            FCannotCreate = false;
            return true;
        }
    }
    return false;
}

TDataDirectoryLocks::TOpenResult TDataDirectoryLocks::OpenAttempt()
{
    platform::TFileSystem& fileSystem = FileSystem();
    platform::TFileInfo info;
    if (fileSystem.Stat(LockFileName(), info) != 0 || !info.Exists)
        return TOpenResult::Missing;
    platform::TFileOpenOptions options;
    options.Access = info.ReadOnly ? platform::TFileAccess::Read : platform::TFileAccess::ReadWrite;
    int error = 0;
    FLockFile = fileSystem.Open(LockFileName(), options, error);
    // Only a refusal to write makes this open a reader's: a file busy for a
    // moment is tried again, or this process would stay read-only for life.
    if (!FLockFile && options.Access == platform::TFileAccess::ReadWrite && NoRightToWrite(error)) {
        options.Access = platform::TFileAccess::Read;
        FLockFile = fileSystem.Open(LockFileName(), options, error);
    }
    if (!FLockFile)
        return error == ENOENT ? TOpenResult::Missing : TOpenResult::Busy;
    if (FLockFile->Stat(FLockFileInfo) != 0) {
        FLockFile.reset();
        return TOpenResult::Busy;
    }
    FReadOnly = options.Access == platform::TFileAccess::Read;
    try {
        CheckLayout();
        if (!FListRead)
            ReadTableListLocked();
    } catch (...) {
        FLockFile.reset();
        FListRead = false;
        throw;
    }
    return TOpenResult::Opened;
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

bool TDataDirectoryLocks::LockFolder(bool Exclusive)
{
    return !FFolderLock || FFolderLock->Lock(Exclusive) == 0;
}

void TDataDirectoryLocks::UnlockFolder()
{
    if (FFolderLock)
        FFolderLock->Unlock();
}

bool TDataDirectoryLocks::SameLockFile()
{
    platform::TFileInfo named;
    return FileSystem().Stat(LockFileName(), named) == 0 && named.Exists && named.Device == FLockFileInfo.Device && named.Inode == FLockFileInfo.Inode;
}

bool TDataDirectoryLocks::HoldsLocks() const
{
    // Without a lock file only reads count: the write locks of a read-only,
    // lock-free directory guard nothing.
    const std::uint8_t counted = FLockFile ? 0xFF : lsReadLocked;
    for (const auto* list : {&FDataTableLocksList, &FUnlistedTables}) {
        for (const auto& table : *list) {
            if ((table->LockStates() & counted) != 0)
                return true;
        }
    }
    return false;
}

TDataDirectoryLocks::TSpan::TSpan(TDataDirectoryLocks& Owner) : FOwner(Owner)
{
    // Only the outermost scope ends the span: an unlock inside a lock (a
    // write lock gives up its read lock first) must not let go of it.
    if (FOwner.FSpanScopes++ == 0) {
        try {
            FOwner.BeginSpan();
        } catch (...) {
            --FOwner.FSpanScopes;
            throw;
        }
    }
}

TDataDirectoryLocks::TSpan::~TSpan()
{
    if (--FOwner.FSpanScopes == 0)
        FOwner.EndSpanIfIdle();
}

void TDataDirectoryLocks::BeginSpan()
{
    if (FSpan || FDataDirectory.InMemory())
        return;
    // Refused only while a lock file is being made, which takes moments.
    const TLockResult result = RetryLock(ListAttempts(), Clock(),
                                         [&] { return FFolderLock ? FFolderLock->Lock(false) : 0; });
    if (!result.Locked())
        RaiseLockError(CAIRN_LOCKREADLOCK, result);
    FSpan = true;
}

void TDataDirectoryLocks::EndSpanIfIdle()
{
    if (!FSpan || HoldsLocks())
        return;
    UnlockFolder();
    FSpan = false;
}

void TDataDirectoryLocks::CheckLockFile(bool ForWrite)
{
    if (FDataDirectory.InMemory())
        return;
    if (FLockFile && SameLockFile())
        return;
    // The locks of an open whose file lost its name exclude nobody who opens
    // the name now; they are given up only while none is held.
    if (!HoldsLocks()) {
        FLockFile.reset();
        bool attached = false;
        if (!FCannotCreate || Exists(FileSystem(), LockFileName()))
            attached = Attach(LockPointAttempts);
        // Attach may have let go of the folder lock on the way.
        FSpan = false;
        BeginSpan();
        if (attached) {
            Remap();
            return;
        }
        if (FCannotCreate) {
            if (!ForWrite)
                WaitForLockFreeRead();
            return;  // the directory is read-only: nothing is written
        }
    }
    RaiseLockFileError(CAIRN_OSENOTSAM);
}

void TDataDirectoryLocks::WaitForLockFreeRead()
{
    // A writer that still works under a lock file whose name is gone holds
    // the folder's shared lock: wait until nobody does.
    const TLockResult result = RetryLock(ReadAttempts(), Clock(),
                                         [&] { return FFolderLock ? FFolderLock->Lock(true) : 0; });
    FSpan = false;
    BeginSpan();
    if (!result.Locked())
        RaiseLockError(CAIRN_LOCKREADLOCK, result);
    // Made meanwhile, while we let go for a moment: use it.
    if (Exists(FileSystem(), LockFileName()) && Attach(LockPointAttempts)) {
        FSpan = false;
        BeginSpan();
        Remap();
    }
}

void TDataDirectoryLocks::RaiseLockFileError(std::uint16_t Code)
{
    TErrorNames names;
    names.TableName = LockFileName();
    DataEngine().RaiseError(Code, names);
}

void TDataDirectoryLocks::Remap()
{
    for (auto& table : FDataTableLocksList) {
        table->SetTableID(0);
        FUnlistedTables.push_back(std::move(table));
    }
    FDataTableLocksList.clear();
    FListRead = false;
    FUpdateCount = 0;
    FListLength = 4;
    ReadTableListLocked();
}

void TDataDirectoryLocks::LockUnlistedRead(const std::string& TableName, std::uint16_t& Slot)
{
    if (!FLockFile)
        return;
    const TLockLayout& layout = DataEngine();
    const TLockResult result = SlotLock(layout.FFileLockByte - layout.FFileLockRange, ReadAttempts(), Slot);
    if (!result.Locked())
        RaiseLockError(CAIRN_READLOCK, result, TableName);
}

void TDataDirectoryLocks::UnlockUnlistedRead(const std::string& TableName, std::uint16_t Slot)
{
    if (!FLockFile)
        return;
    const TLockLayout& layout = DataEngine();
    if (const int error = RangeUnlock(layout.FFileLockByte - layout.FFileLockRange + Slot - 1, 1); error != 0)
        RaiseLockError(CAIRN_READUNLOCK, {TLockOutcome::Failed, error}, TableName);
}

}  // namespace cairn
