// Read, write and transaction locks on tables through the lock file, between
// sessions of this process and between processes.
#include "SessionFixture.h"

#include "db/engine/session/LockAttempts.h"
#include "platform/Clock.h"

#include "db/engine/session/LockFileFormat.h"

#include <cerrno>
#include <set>

namespace cairn::testing {
namespace {

// Checks how table locks exclude each other, beginning with the retry loop, then between sessions
// of one engine, and last between forked processes. Each table has read locks that can be shared,
// a write lock that excludes them, and a separate transaction byte. WriteLock(true) takes that
// byte along with the write lock, and its result tells whether this call took the byte; ReadLock
// likewise tells whether it took a new lock. Sessions open the lock file separately, so they
// compete even within one process. Tests that expect a refusal first shorten the waits and keep
// the competing lock held meanwhile.
TEST(LockAttemptsTest, RetriesOnlyWhileBusy)
{
    // Calls is the first attempt plus the retries: EAGAIN with 5 retries makes 6 calls. Errors
    // that do not mean "busy" end the loop after one call, however many retries are allowed.
    struct Case {
        int Error;
        std::uint32_t Retries;
        TLockOutcome Outcome;
        int Calls;
    };
    const Case cases[] = {
        {0, 5, TLockOutcome::Locked, 1},
        {EAGAIN, 5, TLockOutcome::Busy, 6},
        {EACCES, 0, TLockOutcome::Busy, 1},
        {EBADF, 5, TLockOutcome::Failed, 1},  // would fail the same way forever
        {EINVAL, 40000, TLockOutcome::Failed, 1},
    };
    for (const Case& c : cases) {
        int calls = 0;
        const TLockResult result = RetryLock({c.Retries, 0}, harrowmark::platform::SystemClock(), [&] {
            ++calls;
            return c.Error;
        });
        EXPECT_EQ(result.Outcome, c.Outcome) << c.Error;
        EXPECT_EQ(calls, c.Calls) << c.Error;
    }
    // A retry count beyond 16 bits is reached.
    int calls = 0;
    // The 35000th call succeeds. That is above 32767, so a signed 16-bit counter would not get
    // there.
    RetryLock({40000, 0}, harrowmark::platform::SystemClock(), [&] { return ++calls < 35000 ? EAGAIN : 0; });
    EXPECT_EQ(calls, 35000);
}

TEST_F(SessionTest, ReadersShareATableAndKeepWritersOut)
{
    ShortLockWaits();
    TDataTableLocks& first = OpenFolder(NewSession()).Locks().AddDataTable("log");
    TDataTableLocks& second = OtherLocks().AddDataTable("log");
    TDataTableLocks& writer = OtherLocks().AddDataTable("LOG");
    EXPECT_TRUE(first.ReadLock());
    // The lock is already held by this session, so the call succeeds without taking another.
    EXPECT_FALSE(first.ReadLock());
    EXPECT_TRUE(second.ReadLock());
    EXPECT_EQ(ErrorCodeOf([&] { writer.WriteLock(true); }), CAIRN_WRITELOCK);
    // A failed write lock leaves no transaction byte behind.
    EXPECT_EQ(writer.LockStates(), 0);
    EXPECT_TRUE(OtherLocks().AddDataTable("log").TransLock());
    first.ReadUnlock();
    // One reader is enough to keep the writer out. The transaction byte is not asked for here,
    // because the session that took it above still holds it and the refusal has to come from the
    // reader.
    EXPECT_EQ(ErrorCodeOf([&] { writer.WriteLock(false); }), CAIRN_WRITELOCK);
    second.ReadUnlock();
    // False is no failure: the write lock is taken, but no transaction byte with it.
    EXPECT_FALSE(writer.WriteLock(false));
    EXPECT_TRUE(writer.Has(lsWriteLocked));
    EXPECT_EQ(ErrorCodeOf([&] { first.ReadLock(); }), CAIRN_READLOCK);
    EXPECT_EQ(first.LockStates(), 0);
    writer.WriteUnlock(false);
    EXPECT_TRUE(first.ReadLock());
}

TEST_F(SessionTest, WriteLockTakesTheTransactionByteFirstAndReleasesBoth)
{
    ShortLockWaits();
    TDataTableLocks& writer = OpenFolder(NewSession()).Locks().AddDataTable("log");
    TDataTableLocks& other = OtherLocks().AddDataTable("log");
    EXPECT_TRUE(writer.WriteLock(true));
    EXPECT_FALSE(writer.WriteLock(true));
    // The write lock also blocks those who only want the transaction byte, because both are held
    // at once.
    EXPECT_EQ(ErrorCodeOf([&] { other.TransLock(); }), CAIRN_TRANSLOCK);
    writer.WriteUnlock(false);  // the byte stays
    EXPECT_EQ(ErrorCodeOf([&] { other.TransLock(); }), CAIRN_TRANSLOCK);
    // The write lock is taken again, but the byte was kept from before, so the result is false.
    EXPECT_FALSE(writer.WriteLock(true));  // already holds the byte
    writer.WriteUnlock(true);
    EXPECT_EQ(writer.LockStates(), 0);
    EXPECT_TRUE(other.TransLock());
    // Another table's locks are independent.
    EXPECT_TRUE(writer.ReadLock());
    // The byte of "log" is held by another session at this point, yet a write lock with its own
    // byte succeeds on a different table.
    EXPECT_TRUE(OtherLocks().AddDataTable("other").WriteLock(true));
}

TEST_F(SessionTest, WriteLockOverOwnReadLockLeavesNoHoleBehind)
{
    ShortLockWaits();
    TDataTableLocks& writer = OpenFolder(NewSession()).Locks().AddDataTable("log");
    TDataTableLocks& reader = OtherLocks().AddDataTable("log");
    ASSERT_TRUE(writer.ReadLock());
    writer.WriteLock(true);
    // The write lock replaces the read lock of the same session, so a later ReadUnlock has nothing
    // to give back.
    EXPECT_FALSE(writer.Has(lsReadLocked));
    // No byte of the region is free to a reader, including our old slot.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ErrorCodeOf([&] { reader.ReadLock(); }), CAIRN_READLOCK);
    // Releasing a read lock that is no longer held must not free part of the region the write lock
    // covers, or the reader below would get in.
    writer.ReadUnlock();
    EXPECT_EQ(ErrorCodeOf([&] { reader.ReadLock(); }), CAIRN_READLOCK);
    writer.WriteUnlock(true);
    EXPECT_TRUE(reader.ReadLock());
}

TEST_F(SessionTest, DirectoryWideLocksMarkEveryTable)
{
    ShortLockWaits();
    TDataDirectoryLocks& locks = OpenFolder(NewSession()).Locks();
    TDataTableLocks& a = locks.AddDataTable("a");
    TDataTableLocks& b = locks.AddDataTable("b");
    TDataTableLocks& otherA = OtherLocks().AddDataTable("a");
    // One call locks the tables registered so far, and each shows it in its own state, as if
    // locked singly.
    locks.TransLockDataDirectory();
    EXPECT_TRUE(a.Has(lsTransLocked) && b.Has(lsTransLocked));
    EXPECT_EQ(ErrorCodeOf([&] { otherA.TransLock(); }), CAIRN_TRANSLOCK);
    locks.TransUnlockDataDirectory();
    locks.TransWriteLockDataDirectory();
    EXPECT_TRUE(b.Has(lsWriteLocked));
    EXPECT_EQ(ErrorCodeOf([&] { otherA.ReadLock(); }), CAIRN_READLOCK);
    locks.TransWriteUnlockDataDirectory();
    EXPECT_TRUE(otherA.ReadLock());
}

// Parent and child hand a byte back and forth through two pipes.
class TPipes {
public:
    TPipes()
    {
        // Element 0 of each pair is the read end and element 1 the write end. The pipes must exist
        // before the fork, so that both processes share them.
        EXPECT_EQ(::pipe(FToChild), 0);
        EXPECT_EQ(::pipe(FToParent), 0);
    }
    ~TPipes()
    {
        for (int fd : {FToChild[0], FToChild[1], FToParent[0], FToParent[1]})
            ::close(fd);
    }
    void TellChild() { Send(FToChild[1]); }
    // Blocks until the child has written its byte, so the order of the steps does not depend on
    // timing.
    void WaitForChild() { Receive(FToParent[0]); }
    void TellParent() { Send(FToParent[1]); }
    void WaitForParent() { Receive(FToChild[0]); }

private:
    static void Send(int Fd)
    {
        const char c = 1;
        EXPECT_EQ(::write(Fd, &c, 1), 1);
    }
    static void Receive(int Fd)
    {
        char c = 0;
        EXPECT_EQ(::read(Fd, &c, 1), 1);
    }
    int FToChild[2];
    int FToParent[2];
};

// The two processes alternate: the child locks, the parent is refused, the child unlocks, the
// parent locks. The parent registers "log" before the fork, so the child's "Log" must match that
// entry and get ID 1, which its exit code reports.
TEST_F(SessionTest, AnotherProcessHoldingTheWriteLockKeepsUsOut)
{
    ShortLockWaits();
    TDataTableLocks& ours = OpenFolder(NewSession()).Locks().AddDataTable("log");
    TPipes pipes;
    const pid_t child = ::fork();
    if (child == 0) {
        TDataEngine engine;
        engine.Initialize();
        TDataSession& session = engine.StartDataSession<TDataSession>(engine);
        TDataTableLocks& theirs = session.OpenDataDirectory("db", FFolder.Path(), false).Locks().AddDataTable("Log");
        theirs.WriteLock(true);
        pipes.TellParent();
        pipes.WaitForParent();
        theirs.WriteUnlock(true);
        pipes.TellParent();
        // The child stays alive until the parent has its lock. If it exited earlier, the end of
        // the process could free the lock and hide a WriteUnlock that did nothing.
        pipes.WaitForParent();
        ::_exit(theirs.TableID() == 1 ? 0 : 1);
    }
    pipes.WaitForChild();
    EXPECT_EQ(ErrorCodeOf([&] { ours.ReadLock(); }), CAIRN_READLOCK);
    EXPECT_EQ(ErrorCodeOf([&] { ours.WriteLock(true); }), CAIRN_WRITELOCK);
    pipes.TellChild();
    pipes.WaitForChild();
    EXPECT_TRUE(ours.WriteLock(true));
    pipes.TellChild();
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SessionTest, TwoProcessesRegisteringAtOnceAgreeOnEveryID)
{
    OpenFolder(NewSession());  // the lock file exists before both start
    // Returns a pointer into the engine passed in, so that engine has to outlive its use; the
    // parent's lives to the end of the test.
    auto registerNames = [&](TDataEngine& Engine, const std::string& Prefix) {
        TDataSession& session = Engine.StartDataSession<TDataSession>(Engine);
        TDataDirectoryLocks& locks = session.OpenDataDirectory("db", FFolder.Path(), false).Locks();
        for (int i = 0; i < 60; ++i) {
            locks.AddDataTable(Prefix + std::to_string(i));
            // Both processes add these names, so whichever comes second must find the entry of the
            // first and not append a duplicate.
            locks.AddDataTable("shared" + std::to_string(i));
        }
        return &locks;
    };
    const pid_t child = ::fork();
    if (child == 0) {
        TDataEngine engine;
        engine.Initialize();
        int code = 0;
        try {
            registerNames(engine, "child");
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    TDataEngine engine;
    engine.Initialize();
    TDataDirectoryLocks* ours = registerNames(engine, "parent");
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child's work must be complete before the file is read, or entries could still be absent
    // from it.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<std::uint8_t> bytes = ReadWholeFile(LockFile());
    ASSERT_GE(bytes.size(), 8u);
    const auto names = DecodeLockFileEntries({bytes.begin() + 8, bytes.end()});
    ASSERT_TRUE(names);
    // 60 names from the child, 60 from the parent and 60 shared ones that count once.
    EXPECT_EQ(names->size(), 180u);  // every name once
    std::set<std::string> unique(names->begin(), names->end());
    EXPECT_EQ(unique.size(), 180u);
    // Our view agrees with the file, entry by entry.
    ours->AddDataTable("shared0");
    // Adding a name that is already listed leaves the total at 180, but brings in entries the
    // child appended after our last addition.
    ASSERT_EQ(ours->TableCount(), 180u);
    for (std::size_t i = 0; i < names->size(); ++i)
        EXPECT_EQ(ours->Table(i).TableName(), (*names)[i]);
}

}  // namespace
}  // namespace cairn::testing
