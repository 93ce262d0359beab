#pragma once
// A fresh folder, an engine whose disk files pass through a fault-injecting
// file system and whose waits go through a clock that counts them, and
// sessions opened on the folder.

#include "db/engine/core/DataEngine.h"
#include "db/engine/file/FileRegistry.h"
#include "db/engine/session/DataDirectory.h"
#include "db/engine/session/DataDirectoryLocks.h"
#include "db/engine/session/DataSession.h"
#include "db/engine/file/FileTestSupport.h"
#include "platform/Clock.h"
#include "platform/files/FaultInjectingFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace cairn::testing {

// The machine's clock, counting the sleeps taken on it.
class TCountingClock final : public harrowmark::platform::TClock {
public:
    std::uint32_t TickCount() override { return harrowmark::platform::SystemClock().TickCount(); }
    void Sleep(std::uint32_t Milliseconds) override
    {
        ++FSleeps;
        harrowmark::platform::SystemClock().Sleep(Milliseconds);
    }
    std::uint64_t Sleeps() const { return FSleeps; }

private:
    std::uint64_t FSleeps = 0;
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest()
    {
        FEngine.Service<TFileRegistry>().SetEnvironment({FFaults, FClock});
        FEngine.Initialize();
    }

    // The engine keeps its own lock-file waits, long enough for another
    // process to finish its work on any loaded machine. A test that checks
    // that a wait runs out takes short ones instead, and holds the lock
    // itself (or has another process hold it until told) for as long as
    // the check runs, so the outcome never depends on speed.
    void ShortLockWaits()
    {
        FEngine.FReadLockRetries = FEngine.FWriteLockRetries = FEngine.FTransLockRetries = 3;
        FEngine.FReadLockWaitTime = FEngine.FWriteLockWaitTime = FEngine.FTransLockWaitTime = 1;
    }

    TDataSession& NewSession() { return FEngine.StartDataSession<TDataSession>(FEngine); }

    TDataDirectory& OpenFolder(TDataSession& Session)
    {
        return Session.OpenDataDirectory("db", FFolder.Path(), false);
    }

    // A new session's directory on the folder: an open of the lock file of
    // its own, as another process would have.
    TDataDirectoryLocks& OtherLocks() { return OpenFolder(NewSession()).Locks(); }

    std::string LockFile() const { return FFolder.File("cairn.lck"); }

    void Touch(const std::string& Name) const { WriteWholeFile(FFolder.File(Name), {1}); }

    TTempFolder FFolder;
    harrowmark::platform::TFaultInjectingFileSystem FFaults{harrowmark::platform::SystemFileSystem()};
    TCountingClock FClock;
    TDataEngine FEngine;
};

// Runs Body in a forked child; returns its exit status (Body's result, or 99
// when it raised).
template <class F>
int RunInChild(F&& Body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = Body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

}  // namespace cairn::testing
