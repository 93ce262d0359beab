#pragma once
// A file system for a child process that is to die just before its K-th
// write: every write and every cut of a file it opened counts, and so does
// every rename and deletion; the one numbered KillAt raises SIGKILL before
// it happens, as a process killed at that instant leaves its files.

#include "platform/files/ForwardingFileSystem.h"

#include <signal.h>

#include <cstdint>

namespace cairn::testing {

class TKillingFileSystem final : public harrowmark::platform::TForwardingFileSystem {
public:
    TKillingFileSystem(harrowmark::platform::TFileSystem& Target, std::int64_t KillAt)
        : TForwardingFileSystem(Target), FKillAt(KillAt)
    {
    }

    std::unique_ptr<harrowmark::platform::TFile> Open(const std::string& Path,
                                                      const harrowmark::platform::TFileOpenOptions& Options,
                                                      int& Error) override
    {
        std::unique_ptr<harrowmark::platform::TFile> File = FTarget.Open(Path, Options, Error);
        if (!File)
            return File;
        return std::make_unique<TKillingFile>(std::move(File), *this);
    }

    int Rename(const std::string& From, const std::string& To) override
    {
        Count();
        return TForwardingFileSystem::Rename(From, To);
    }
    int Delete(const std::string& Path) override
    {
        Count();
        return TForwardingFileSystem::Delete(Path);
    }

private:
    class TKillingFile final : public harrowmark::platform::TForwardingFile {
    public:
        TKillingFile(std::unique_ptr<harrowmark::platform::TFile> Target, TKillingFileSystem& Owner)
            : TForwardingFile(std::move(Target)), FOwner(Owner)
        {
        }
        harrowmark::platform::TFileResult WriteAt(std::uint64_t Offset, const void* Buffer,
                                                  std::size_t Count) override
        {
            FOwner.Count();
            return TForwardingFile::WriteAt(Offset, Buffer, Count);
        }
        int Truncate(std::uint64_t Size) override
        {
            FOwner.Count();
            return TForwardingFile::Truncate(Size);
        }

    private:
        TKillingFileSystem& FOwner;
    };

    void Count()
    {
        if (++FWrites == FKillAt)
            ::raise(SIGKILL);
    }

    std::int64_t FKillAt;
    std::int64_t FWrites = 0;
};

}  // namespace cairn::testing
