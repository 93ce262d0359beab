/*
 * Carries out base-file operations on one shared operating-system handle, while each logical
 * handle has its own position. Open or CreateNew obtains the shared handle and then adds a logical
 * one; Read and Write look up that handle's position, do the transfer at this offset and move the
 * position on; the last Close releases the shared handle. Failures of these calls go through
 * ReportOSError, which leaves the error pending in the engine, and come back as a negated code, -1
 * or false.
 */
#include "db/engine/file/PhysicalFile.h"

#include "db/engine/file/OSErrorMap.h"
#include "platform/files/Files.h"

#include <cerrno>

namespace cairn {

namespace platform = harrowmark::platform;

TPhysicalFile::TPhysicalFile(TDataEngine& DataEngine, platform::TFileSystem& FileSystem,
                             std::string FileName)
    : TBaseFile(DataEngine, std::move(FileName)), FFileSystem(FileSystem)
{
}

// Needs the full TFile type, which the header only declares, to destroy the unique_ptr.
TPhysicalFile::~TPhysicalFile() = default;

std::int64_t TPhysicalFile::FileSize()
{
    // Without an open handle the result is -1 and no error is made pending.
    if (!FPhysicalHandle)
        return -1;
    const platform::TFileResult size = FPhysicalHandle->Size();
    if (!size.Ok()) {
        ReportOSError(FDataEngine, size.Error);
        return -1;
    }
    return size.Value;
}

std::int32_t TPhysicalFile::CreateNew()
{
    if (!FPhysicalHandle) {
        platform::TFileOpenOptions options;
        options.Access = platform::TFileAccess::ReadWrite;
        options.Share = platform::TFileShare::None;
        // CreateNew fails when the name exists, while CreateAlways empties an existing file. The
        // registry sets the flag just before this call and clears it after.
        options.Disposition = CreateExclusive() ? platform::TFileDisposition::CreateNew
                                                : platform::TFileDisposition::CreateAlways;
        options.SequentialScan = true;
        int error = 0;
        FPhysicalHandle = FFileSystem.Open(FileName(), options, error);
        if (!FPhysicalHandle)
            return ReportOSError(FDataEngine, error);
        // An earlier Open of this object may have set these; the file is now open for writing.
        FReadOnly = false;
        FMarkedReadOnly = false;
    } else if (const int error = FPhysicalHandle->Truncate(0); error != 0) {
        return ReportOSError(FDataEngine, error);
    }
    return AddHandle();
}

std::int32_t TPhysicalFile::Open()
{
    // Later opens share the first one's access and share mode, whatever they would have asked for
    // themselves.
    if (FPhysicalHandle)
        return AddHandle();
    platform::TFileInfo info;
    if (const int error = FFileSystem.Stat(FileName(), info); error != 0)
        return ReportOSError(FDataEngine, error);
    // A missing file is not a Stat error, so it is turned into ENOENT here.
    if (!info.Exists)
        return ReportOSError(FDataEngine, ENOENT);
    if (info.ReadOnly) {
        FReadOnly = true;
        FMarkedReadOnly = true;
    }
    platform::TFileOpenOptions options;
    options.Access = FReadOnly ? platform::TFileAccess::Read : platform::TFileAccess::ReadWrite;
    options.Share = FExclusive ? platform::TFileShare::None : platform::TFileShare::ReadWrite;
    options.SequentialScan = true;
    int error = 0;
    FPhysicalHandle = FFileSystem.Open(FileName(), options, error);
    // For a file that others may write but this process may not, the first open fails and the
    // second succeeds: FReadOnly becomes true and FMarkedReadOnly stays false. A file already
    // known to be read-only was opened for reading at once and is not retried.
    if (!FPhysicalHandle && options.Access == platform::TFileAccess::ReadWrite) {
        options.Access = platform::TFileAccess::Read;
        int readError = 0;
        FPhysicalHandle = FFileSystem.Open(FileName(), options, readError);
        if (FPhysicalHandle)
            FReadOnly = true;
    }
    // Reports the error of the first attempt, not that of the read-only retry.
    if (!FPhysicalHandle)
        return ReportOSError(FDataEngine, error);
    return AddHandle();
}

std::int32_t TPhysicalFile::Close(std::int32_t Handle)
{
    const std::int32_t result = TBaseFile::Close(Handle);
    // The base class drops the logical handle first, so the count is current here. A refused close
    // leaves the shared handle open for the others.
    if (result == 0 && UseCount() == 0)
        FPhysicalHandle.reset();
    return result;
}

std::int32_t TPhysicalFile::Rename(const std::string& NewFileName)
{
    // The stored name changes only after the disk rename succeeds, so FileName() keeps naming the
    // real file.
    if (const int error = FFileSystem.Rename(FileName(), NewFileName); error != 0)
        return ReportOSError(FDataEngine, error);
    SetFileName(NewFileName);
    return 0;
}

std::int32_t TPhysicalFile::Delete()
{
    if (const int error = FFileSystem.Delete(FileName()); error != 0)
        return ReportOSError(FDataEngine, error);
    return 0;
}

std::int64_t TPhysicalFile::Read(std::int32_t Handle, void* Buffer, std::size_t Count)
{
    std::int64_t* position = HandlePosition(Handle);
    if (position == nullptr || !FPhysicalHandle) {
        ReportOSError(FDataEngine, EBADF);
        return -1;
    }
    // The offset is passed with the call, so handles sharing this open do not disturb each other's
    // position. It advances by the bytes actually read: from 100, a request for 50 that yields 20
    // leaves it at 120.
    const platform::TFileResult read =
        FPhysicalHandle->ReadAt(static_cast<std::uint64_t>(*position), Buffer, Count);
    if (!read.Ok()) {
        ReportOSError(FDataEngine, read.Error);
        return -1;
    }
    *position += read.Value;
    return read.Value;
}

std::int64_t TPhysicalFile::Write(std::int32_t Handle, const void* Buffer, std::size_t Count)
{
    std::int64_t* position = HandlePosition(Handle);
    if (position == nullptr || !FPhysicalHandle) {
        ReportOSError(FDataEngine, EBADF);
        return -1;
    }
    // A write of no bytes sets the file's length to the handle's position: at 4096 the file
    // becomes 4096 bytes long. The position stays, and Buffer is not used.
    if (Count == 0) {
        const int error = FPhysicalHandle->Truncate(static_cast<std::uint64_t>(*position));
        if (error != 0) {
            ReportOSError(FDataEngine, error);
            return -1;
        }
        return 0;
    }
    const platform::TFileResult written =
        FPhysicalHandle->WriteAt(static_cast<std::uint64_t>(*position), Buffer, Count);
    *position += written.Value;
    // The position has already moved by what reached the file. If 60 of 100 bytes are written
    // before an error, the caller gets 60 with the error pending; -1 means that nothing was
    // written.
    if (!written.Ok()) {
        ReportOSError(FDataEngine, written.Error);
        return written.Value > 0 ? written.Value : -1;
    }
    return written.Value;
}

bool TPhysicalFile::Flush(std::int32_t Handle)
{
    // The handle is only checked for validity; the flush acts on the open shared by all handles.
    if (HandlePosition(Handle) == nullptr || !FPhysicalHandle) {
        ReportOSError(FDataEngine, EBADF);
        return false;
    }
    if (const int error = FPhysicalHandle->Flush(); error != 0) {
        ReportOSError(FDataEngine, error);
        return false;
    }
    return true;
}

bool TPhysicalFile::LockMedium(std::uint64_t Length, std::uint64_t Offset)
{
    // The parameters arrive as length, offset, but Lock takes offset first; both are 64-bit
    // integers, so the compiler would not notice a swap. A refused lock returns false without
    // making an error pending.
    return FPhysicalHandle && FPhysicalHandle->Lock(Offset, Length) == 0;
}

bool TPhysicalFile::UnlockMedium(std::uint64_t Length, std::uint64_t Offset)
{
    return FPhysicalHandle && FPhysicalHandle->Unlock(Offset, Length) == 0;
}

}  // namespace cairn
