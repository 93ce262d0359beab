/*
 * Refuses, shortens or fails chosen file calls before they reach the target file system. Open
 * wraps each target open in a FaultyFile, which asks its owner for a decision ahead of every read,
 * write and flush and then either returns the error or passes the call on. The armed faults and
 * the transfer log belong to the file system and not to a file, so a one-shot fault strikes
 * whichever file makes the next matching call. One mutex guards that shared state and is released
 * before the target is called.
 */
#include "platform/files/FaultInjectingFileSystem.h"

#include <algorithm>
#include <utility>

namespace harrowmark::platform {

class FaultInjectingFileSystem::FaultyFile final : public ForwardingFile {
public:
    FaultyFile(FaultInjectingFileSystem& owner, std::unique_ptr<File> target)
        : ForwardingFile(std::move(target)), owner_(owner)
    {
    }

    FileResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        // Judged before the target is touched, so a failing read leaves the buffer as it was.
        const Verdict verdict = owner_.Judge(TransferKind::Read, offset, count);
        if (verdict.Error != 0)
            return {0, verdict.Error};
        return target_->ReadAt(offset, buffer, verdict.Count);
    }

    FileResult WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override
    {
        const Verdict verdict = owner_.Judge(TransferKind::Write, offset, count);
        if (verdict.Error != 0)
            return {0, verdict.Error};
        return target_->WriteAt(offset, buffer, verdict.Count);
    }

    int Flush() override
    {
        const int error = owner_.FlushError();
        return error != 0 ? error : target_->Flush();
    }

private:
    FaultInjectingFileSystem& owner_;
};

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& target) : ForwardingFileSystem(target) {}

void FaultInjectingFileSystem::FailOpens(int error)
{
    std::lock_guard lock(mutex_);
    openError_ = error;
}

void FaultInjectingFileSystem::FailWritableOpens(int error)
{
    std::lock_guard lock(mutex_);
    writableOpenError_ = error;
}

void FaultInjectingFileSystem::ShortenNextRead(std::size_t keep)
{
    std::lock_guard lock(mutex_);
    // A keep of 0 makes the next read succeed with no bytes, which a caller sees as the end of the
    // file.
    shortRead_ = keep;
}

void FaultInjectingFileSystem::ShortenNextWrite(std::size_t keep)
{
    std::lock_guard lock(mutex_);
    shortWrite_ = keep;
}

void FaultInjectingFileSystem::FailNextRead(int error)
{
    std::lock_guard lock(mutex_);
    readError_ = error;
}

void FaultInjectingFileSystem::FailNextWrite(int error)
{
    std::lock_guard lock(mutex_);
    writeError_ = error;
}

void FaultInjectingFileSystem::FailWriteAfter(std::size_t passing, int error, bool lasting)
{
    std::lock_guard lock(mutex_);
    // Replaces a countdown armed earlier. With `passing` 0 the very next write fails.
    laterWrite_ = {passing, error, lasting};
}

void FaultInjectingFileSystem::FailReadAfter(std::size_t passing, int error, bool lasting)
{
    std::lock_guard lock(mutex_);
    laterRead_ = {passing, error, lasting};
}

void FaultInjectingFileSystem::FailFlushAfter(std::size_t passing, int error, bool lasting)
{
    std::lock_guard lock(mutex_);
    laterFlush_ = {passing, error, lasting};
}

int FaultInjectingFileSystem::LaterFault::Next()
{
    if (!Passing)
        return 0;
    if (*Passing > 0) {
        --*Passing;
        return 0;
    }
    // With Passing 2, two calls return 0 while it drops to 1 and then 0, and the third returns
    // Error. A lasting fault stays at 0 and so fails each later call; otherwise the reset disarms
    // it.
    if (!Lasting)
        Passing.reset();
    return Error;
}

void FaultInjectingFileSystem::FailFlushes(int error)
{
    std::lock_guard lock(mutex_);
    flushError_ = error;
}

void FaultInjectingFileSystem::ClearFaults()
{
    std::lock_guard lock(mutex_);
    // The transfer log and the flush count stay; ClearTransfers resets those.
    openError_ = writableOpenError_ = flushError_ = readError_ = writeError_ = 0;
    shortRead_.reset();
    shortWrite_.reset();
    laterRead_ = laterWrite_ = laterFlush_ = {};
}

std::vector<FaultInjectingFileSystem::Transfer> FaultInjectingFileSystem::Transfers() const
{
    std::lock_guard lock(mutex_);
    return transfers_;
}

std::size_t FaultInjectingFileSystem::Reads() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(transfers_.begin(), transfers_.end(),
        [](const Transfer& t) { return t.Kind == TransferKind::Read; }));
}

std::size_t FaultInjectingFileSystem::Writes() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(transfers_.begin(), transfers_.end(),
        [](const Transfer& t) { return t.Kind == TransferKind::Write; }));
}

std::size_t FaultInjectingFileSystem::Flushes() const
{
    std::lock_guard lock(mutex_);
    return flushes_;
}

void FaultInjectingFileSystem::ClearTransfers()
{
    std::lock_guard lock(mutex_);
    transfers_.clear();
    flushes_ = 0;
}

FaultInjectingFileSystem::Verdict FaultInjectingFileSystem::Judge(TransferKind kind,
                                                                  std::uint64_t offset,
                                                                  std::size_t count)
{
    std::lock_guard lock(mutex_);
    // Logged with the requested count before any fault applies, so failed and shortened transfers
    // are counted too.
    transfers_.push_back({kind, offset, count});
    // A reference, so that the exchange below disarms the stored error itself.
    int& error = kind == TransferKind::Read ? readError_ : writeError_;
    // The one-shot error comes first, and returning here leaves the countdown and a pending
    // shortening untouched for later transfers.
    if (error != 0)
        return {0, std::exchange(error, 0)};
    if (const int later = (kind == TransferKind::Read ? laterRead_ : laterWrite_).Next(); later != 0)
        return {0, later};
    std::optional<std::size_t>& shorten = kind == TransferKind::Read ? shortRead_ : shortWrite_;
    if (shorten) {
        // A request for 40 bytes with a keep of 100 passes whole, yet still uses up the
        // shortening.
        const std::size_t keep = std::min(count, *shorten);
        shorten.reset();
        return {keep, 0};
    }
    return {count, 0};
}

int FaultInjectingFileSystem::FlushError()
{
    std::lock_guard lock(mutex_);
    ++flushes_;
    // Advanced even while flushError_ is set, so the countdown sees every flush. Its error takes
    // precedence, and flushError_ stays armed after use.
    const int later = laterFlush_.Next();
    return later != 0 ? later : flushError_;
}

std::unique_ptr<File> FaultInjectingFileSystem::Open(const std::string& path,
                                                     const FileOpenOptions& options, int& error)
{
    {
        // Decided before the target is asked, so a refused CreateAlways open does not empty an
        // existing file. openError_ takes precedence over writableOpenError_.
        std::lock_guard lock(mutex_);
        error = openError_;
        if (error == 0 && options.Access == FileAccess::ReadWrite)
            error = writableOpenError_;
    }
    if (error != 0)
        return nullptr;
    auto file = target_.Open(path, options, error);
    if (!file)
        return nullptr;
    return std::make_unique<FaultyFile>(*this, std::move(file));
}

}  // namespace harrowmark::platform
