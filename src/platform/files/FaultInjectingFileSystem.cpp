/*
 * Puts a decision in front of each read, write and flush: the file wrapper asks its owner for a
 * verdict, then either returns the planned error without reaching the target or passes the call on
 * with the allowed byte count. The setters only store a plan; a later call meets it and may use it
 * up. Plans and the transfer log belong to the file system, not to one file, so whichever open
 * file makes the next call takes the fault. One mutex guards this state and is released before the
 * target is called.
 */
#include "platform/files/FaultInjectingFileSystem.h"

#include <algorithm>
#include <utility>

namespace harrowmark::platform {

class TFaultInjectingFileSystem::TFaultyFile final : public TForwardingFile {
public:
    TFaultyFile(TFaultInjectingFileSystem& owner, std::unique_ptr<TFile> target)
        : TForwardingFile(std::move(target)), FOwner(owner)
    {
    }

    TFileResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        // The target gets the smaller count and its result is returned as it is, so a shortened
        // read looks to the caller like an ordinary success with fewer bytes.
        const TVerdict verdict = FOwner.Judge(TTransferKind::Read, offset, count);
        if (verdict.Error != 0)
            return {0, verdict.Error};
        return FTarget->ReadAt(offset, buffer, verdict.Count);
    }

    TFileResult WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override
    {
        const TVerdict verdict = FOwner.Judge(TTransferKind::Write, offset, count);
        if (verdict.Error != 0)
            return {0, verdict.Error};
        return FTarget->WriteAt(offset, buffer, verdict.Count);
    }

    int Flush() override
    {
        const int error = FOwner.FlushError();
        return error != 0 ? error : FTarget->Flush();
    }

private:
    TFaultInjectingFileSystem& FOwner;
};

TFaultInjectingFileSystem::TFaultInjectingFileSystem(TFileSystem& target) : TForwardingFileSystem(target) {}

void TFaultInjectingFileSystem::FailOpens(int error)
{
    std::lock_guard lock(FMutex);
    FOpenError = error;
}

void TFaultInjectingFileSystem::FailWritableOpens(int error)
{
    std::lock_guard lock(FMutex);
    FWritableOpenError = error;
}

void TFaultInjectingFileSystem::ShortenNextRead(std::size_t keep)
{
    std::lock_guard lock(FMutex);
    FShortRead = keep;
}

void TFaultInjectingFileSystem::ShortenNextWrite(std::size_t keep)
{
    std::lock_guard lock(FMutex);
    FShortWrite = keep;
}

void TFaultInjectingFileSystem::FailNextRead(int error)
{
    std::lock_guard lock(FMutex);
    FReadError = error;
}

void TFaultInjectingFileSystem::FailNextWrite(int error)
{
    std::lock_guard lock(FMutex);
    FWriteError = error;
}

// Replaces an earlier countdown for writes, even one that is partly used. With passing 0 the very
// next write that reaches the countdown fails.
void TFaultInjectingFileSystem::FailWriteAfter(std::size_t passing, int error, bool lasting)
{
    std::lock_guard lock(FMutex);
    FLaterWrite = {passing, error, lasting};
}

void TFaultInjectingFileSystem::FailReadAfter(std::size_t passing, int error, bool lasting)
{
    std::lock_guard lock(FMutex);
    FLaterRead = {passing, error, lasting};
}

void TFaultInjectingFileSystem::FailFlushAfter(std::size_t passing, int error, bool lasting)
{
    std::lock_guard lock(FMutex);
    FLaterFlush = {passing, error, lasting};
}

// Counts one call against the plan; the caller must hold FMutex. With Passing 2 the first two
// calls return 0 and bring it to 0, and the third returns Error.
int TFaultInjectingFileSystem::TLaterFault::Next()
{
    if (!Passing)
        return 0;
    if (*Passing > 0) {
        --*Passing;
        return 0;
    }
    // A lasting fault leaves Passing at 0, so later calls arrive here again; a single one goes
    // back to having no plan.
    if (!Lasting)
        Passing.reset();
    return Error;
}

void TFaultInjectingFileSystem::FailFlushes(int error)
{
    std::lock_guard lock(FMutex);
    FFlushError = error;
}

// Disarms the plans only; the transfer log and the flush count stay until ClearTransfers.
void TFaultInjectingFileSystem::ClearFaults()
{
    std::lock_guard lock(FMutex);
    FOpenError = FWritableOpenError = FFlushError = FReadError = FWriteError = 0;
    FShortRead.reset();
    FShortWrite.reset();
    FLaterRead = FLaterWrite = FLaterFlush = {};
}

std::vector<TFaultInjectingFileSystem::TTransfer> TFaultInjectingFileSystem::Transfers() const
{
    std::lock_guard lock(FMutex);
    return FTransfers;
}

std::size_t TFaultInjectingFileSystem::Reads() const
{
    std::lock_guard lock(FMutex);
    return static_cast<std::size_t>(std::count_if(FTransfers.begin(), FTransfers.end(),
                                                  [](const TTransfer& t) { return t.Kind == TTransferKind::Read; }));
}

std::size_t TFaultInjectingFileSystem::Writes() const
{
    std::lock_guard lock(FMutex);
    return static_cast<std::size_t>(std::count_if(FTransfers.begin(), FTransfers.end(),
                                                  [](const TTransfer& t) { return t.Kind == TTransferKind::Write; }));
}

std::size_t TFaultInjectingFileSystem::Flushes() const
{
    std::lock_guard lock(FMutex);
    return FFlushes;
}

void TFaultInjectingFileSystem::ClearTransfers()
{
    std::lock_guard lock(FMutex);
    FTransfers.clear();
    FFlushes = 0;
}

TFaultInjectingFileSystem::TVerdict TFaultInjectingFileSystem::Judge(TTransferKind kind,
                                                                     std::uint64_t offset,
                                                                     std::size_t count)
{
    std::lock_guard lock(FMutex);
    // Logged before the verdict, with the count asked for, so refused and shortened transfers are
    // counted as well.
    FTransfers.push_back({kind, offset, count});
    // The one-shot error comes first and returns early, leaving the countdown and the shortening
    // for later calls. With FailNextWrite and FailWriteAfter(1) both armed, the first write fails,
    // the second passes and the third fails.
    int& error = kind == TTransferKind::Read ? FReadError : FWriteError;
    if (error != 0)
        return {0, std::exchange(error, 0)};
    if (const int later = (kind == TTransferKind::Read ? FLaterRead : FLaterWrite).Next(); later != 0)
        return {0, later};
    std::optional<std::size_t>& shorten = kind == TTransferKind::Read ? FShortRead : FShortWrite;
    if (shorten) {
        // A keep larger than the request changes nothing, yet the plan is still used up by this
        // call.
        const std::size_t keep = std::min(count, *shorten);
        shorten.reset();
        return {keep, 0};
    }
    return {count, 0};
}

int TFaultInjectingFileSystem::FlushError()
{
    std::lock_guard lock(FMutex);
    ++FFlushes;
    // The countdown advances even while a standing flush error is set, and its error wins when
    // both apply.
    const int later = FLaterFlush.Next();
    return later != 0 ? later : FFlushError;
}

std::unique_ptr<TFile> TFaultInjectingFileSystem::Open(const std::string& path,
                                                       const TFileOpenOptions& options, int& error)
{
    {
        // The lock covers only the choice of error, and an error for all opens takes precedence
        // over one for writable opens.
        std::lock_guard lock(FMutex);
        error = FOpenError;
        if (error == 0 && options.Access == TFileAccess::ReadWrite)
            error = FWritableOpenError;
    }
    if (error != 0)
        return nullptr;
    auto file = FTarget.Open(path, options, error);
    if (!file)
        return nullptr;
    return std::make_unique<TFaultyFile>(*this, std::move(file));
}

}  // namespace harrowmark::platform
