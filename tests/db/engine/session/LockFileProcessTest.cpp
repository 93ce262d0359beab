// The lock file between real processes: made by many at once, deleted or
// replaced under a running writer, and used by a reader that cannot write
// the folder.
#include "SessionFixture.h"

#include "db/engine/session/LockFileFormat.h"

#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/stat.h>

namespace cairn::testing {
namespace {

// One byte through a pipe: the two sides of a test take turns.
class TTurns {
public:
    TTurns()
    {
        if (::pipe(FToChild) != 0 || ::pipe(FToParent) != 0)
            ADD_FAILURE() << "pipe";
    }
    ~TTurns()
    {
        for (int fd : {FToChild[0], FToChild[1], FToParent[0], FToParent[1]})
            ::close(fd);
    }
    void TellChild(char Byte) { Send(FToChild[1], Byte); }
    void TellParent(char Byte) { Send(FToParent[1], Byte); }
    char ChildWaits() { return Receive(FToChild[0]); }
    char ParentWaits() { return Receive(FToParent[0]); }

private:
    static void Send(int Fd, char Byte) { (void)!::write(Fd, &Byte, 1); }
    static char Receive(int Fd)
    {
        char Byte = 0;
        return ::read(Fd, &Byte, 1) == 1 ? Byte : '\0';
    }
    int FToChild[2]{-1, -1};
    int FToParent[2]{-1, -1};
};

// An engine of a process of its own, whose locks give up quickly.
struct TQuickEngine {
    TQuickEngine()
    {
        Engine.FReadLockRetries = Engine.FWriteLockRetries = Engine.FTransLockRetries = 3;
        Engine.FReadLockWaitTime = Engine.FWriteLockWaitTime = Engine.FTransLockWaitTime = 1;
        Engine.Initialize();
    }
    TDataDirectory& Open(const std::string& Folder)
    {
        return Engine.StartDataSession<TDataSession>(Engine).OpenDataDirectory("db", Folder, false);
    }
    TDataEngine Engine;
};

template <class F>
std::uint16_t CodeOf(F&& Body)
{
    try {
        Body();
    } catch (const ECairnEngineError& Error) {
        return Error.ErrorCode();
    }
    return 0;
}

TEST_F(SessionTest, ManyProcessesOpeningAFreshFolderAtOnceNeverEndReadOnly)
{
    constexpr int Processes = 24;
    constexpr int Rounds = 15;
    int readOnly = 0, lockFree = 0, failed = 0;
    for (int round = 0; round < Rounds; ++round) {
        std::filesystem::remove(LockFile());
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (int child = 0; child < Processes; ++child) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(start[1]);
                char byte;
                (void)!::read(start[0], &byte, 1);  // everyone starts when the pipe closes
                int code = 3;
                try {
                    TQuickEngine engine;
                    TDataDirectoryLocks& locks = engine.Open(FFolder.Path()).Locks();
                    code = locks.ReadOnly() ? 1 : locks.LockFree() ? 2
                                                                   : 0;
                    if (code == 0 && locks.AddDataTable("t" + std::to_string(child)).TableID() <= 0)
                        code = 3;
                } catch (...) {
                }
                ::_exit(code);
            }
            children.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t pid : children) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
            readOnly += code == 1;
            lockFree += code == 2;
            failed += code == 3;
        }
        const std::vector<std::uint8_t> bytes = ReadWholeFile(LockFile());
        ASSERT_GE(bytes.size(), 8u);
        const auto names = DecodeLockFileEntries({bytes.begin() + 8, bytes.end()});
        ASSERT_TRUE(names) << round;
        EXPECT_EQ(names->size(), static_cast<std::size_t>(Processes)) << round;
    }
    EXPECT_EQ(readOnly, 0);
    EXPECT_EQ(lockFree, 0);
    EXPECT_EQ(failed, 0);
}

// A process that opens the folder, registers "t" and returns what taking its
// write lock raised (0 for none).
int WriteLockInChild(const std::string& Folder)
{
    return RunInChild([&] {
        TQuickEngine other;
        TDataTableLocks& mine = other.Open(Folder).Locks().AddDataTable("t");
        return static_cast<int>(CodeOf([&] { mine.WriteLock(true); }) % 256);
    });
}

TEST_F(SessionTest, ALockFileDeletedUnderAWriterIsNoticedAndNeverMadeTwice)
{
    TQuickEngine writer;
    TDataTableLocks& table = writer.Open(FFolder.Path()).Locks().AddDataTable("t");
    // A write lock that gives up a read lock first holds the folder throughout.
    table.ReadLock();
    table.WriteLock(true);
    std::filesystem::remove(LockFile());
    // While the writer works under the old file, nobody makes a second one:
    // a newcomer refuses, naming the lock file.
    EXPECT_EQ(RunInChild([&] {
                  TQuickEngine other;
                  TDataDirectory& directory = other.Open(FFolder.Path());
                  try {
                      directory.Locks().AddDataTable("t");
                  } catch (const ECairnEngineError& Error) {
                      const bool named = std::string(Error.what()).find(LockFile()) != std::string::npos;
                      return Error.ErrorCode() == CAIRN_OSENOTSAM && named ? 0 : 1;
                  }
                  return 2;
              }),
              0);
    EXPECT_FALSE(std::filesystem::exists(LockFile()));
    table.WriteUnlock(true);
    // Once it is idle, a newcomer makes the lock file anew, and the writer
    // takes that one up at its next lock: the two exclude each other again.
    EXPECT_EQ(WriteLockInChild(FFolder.Path()), 0);
    ASSERT_TRUE(std::filesystem::exists(LockFile()));
    table.WriteLock(true);
    EXPECT_EQ(WriteLockInChild(FFolder.Path()), CAIRN_WRITELOCK % 256);
    table.WriteUnlock(true);
    EXPECT_EQ(WriteLockInChild(FFolder.Path()), 0);
}

TEST_F(SessionTest, ALockFileReplacedUnderAWriterIsTakenUpOnlyWhileItHoldsNoLock)
{
    TQuickEngine writer;
    TDataDirectoryLocks& locks = writer.Open(FFolder.Path()).Locks();
    TDataTableLocks& held = locks.AddDataTable("t");
    TDataTableLocks& other = locks.AddDataTable("u");
    held.WriteLock(true);
    const std::string replacement = FFolder.File("replacement");
    WriteWholeFile(replacement, EncodeLockFile(1, {"x", "u", "t"}));
    std::filesystem::rename(replacement, LockFile());
    // Holding a lock on the old file, the writer can take no other.
    EXPECT_EQ(CodeOf([&] { other.WriteLock(true); }), CAIRN_OSENOTSAM);
    held.WriteUnlock(true);
    // Holding none, it takes up the new file and the IDs it gives.
    EXPECT_EQ(CodeOf([&] { held.WriteLock(true); }), 0);
    EXPECT_EQ(held.TableID(), 3);
    EXPECT_EQ(CodeOf([&] { other.ReadLock(); }), 0);
    EXPECT_EQ(other.TableID(), 2);
    EXPECT_EQ(RunInChild([&] {
                  TQuickEngine another;
                  TDataTableLocks& mine = another.Open(FFolder.Path()).Locks().AddDataTable("T");
                  return mine.TableID() == 3 && CodeOf([&] { mine.WriteLock(true); }) == CAIRN_WRITELOCK ? 0 : 1;
              }),
              0);
    held.WriteUnlock(true);
    other.ReadUnlock();
}

// A child that gives up root for user and group 65534, as an ordinary user
// would run, opens Folder and exits with what Body returns (10 when it
// raised, 11 when the user could not be changed).
pid_t StartAsNobody(const std::string& Folder, const std::function<int(TDataDirectoryLocks&)>& Body)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
        ::_exit(11);
    int code = 10;
    try {
        TQuickEngine engine;
        code = Body(engine.Open(Folder).Locks());
    } catch (...) {
    }
    ::_exit(code);
}

int ExitCodeOf(pid_t Child)
{
    int status = 0;
    ::waitpid(Child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + status;
}

TEST_F(SessionTest, AReaderThatCannotWriteTheFolderHonoursALockFileThatAppears)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a reader as another user";
    ::chmod(FFolder.Path().c_str(), 0755);
    Touch("t.dat");
    TTurns turns;
    const pid_t reader = StartAsNobody(FFolder.Path(), [&](TDataDirectoryLocks& locks) {
        TDataTableLocks& table = locks.AddDataTable("t");
        if (!locks.ReadOnly() || !locks.LockFree())
            return 12;
        table.ReadLock();  // without a lock file, under the folder's lock
        turns.TellParent('r');
        turns.ChildWaits();
        table.ReadUnlock();
        turns.TellParent('u');
        turns.ChildWaits();  // a writer has made the lock file and holds the table
        int code = CodeOf([&] { table.ReadLock(); }) == CAIRN_READLOCK ? 0 : 13;
        turns.TellParent('b');
        turns.ChildWaits();
        if (code == 0 && (CodeOf([&] { table.ReadLock(); }) != 0 || locks.LockFree()))
            code = 14;
        return code;
    });
    ASSERT_EQ(turns.ParentWaits(), 'r');
    TQuickEngine writer;
    TDataDirectory& directory = writer.Open(FFolder.Path());
    // While the lock-free read runs, no lock file can be made to write under.
    EXPECT_EQ(CodeOf([&] { directory.Locks().AddDataTable("t"); }), CAIRN_OSENOTSAM);
    EXPECT_FALSE(std::filesystem::exists(LockFile()));
    turns.TellChild('g');
    ASSERT_EQ(turns.ParentWaits(), 'u');
    TDataTableLocks& table = directory.Locks().AddDataTable("t");
    EXPECT_EQ(CodeOf([&] { table.WriteLock(true); }), 0);
    EXPECT_TRUE(std::filesystem::exists(LockFile()));
    turns.TellChild('g');
    ASSERT_EQ(turns.ParentWaits(), 'b');
    table.WriteUnlock(true);
    turns.TellChild('g');
    EXPECT_EQ(ExitCodeOf(reader), 0);
}

TEST_F(SessionTest, AReaderOfAReadOnlyLockFileHonoursATableRegisteredAfterItLooked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a reader as another user";
    ::chmod(FFolder.Path().c_str(), 0755);
    const mode_t old = ::umask(022);
    TQuickEngine writer;
    TDataDirectoryLocks& locks = writer.Open(FFolder.Path()).Locks();
    ::umask(old);
    TTurns turns;
    const pid_t reader = StartAsNobody(FFolder.Path(), [&](TDataDirectoryLocks& mine) {
        TDataTableLocks& table = mine.AddDataTable("t");
        int code = mine.ReadOnly() && !mine.LockFree() && table.TableID() == 0 ? 0 : 12;
        turns.TellParent('o');
        turns.ChildWaits();  // the writer has registered the table and holds it
        if (code == 0 && CodeOf([&] { table.ReadLock(); }) != CAIRN_READLOCK)
            code = 13;
        if (code == 0 && table.TableID() != 1)
            code = 14;
        return code;
    });
    ASSERT_EQ(turns.ParentWaits(), 'o');
    TDataTableLocks& table = locks.AddDataTable("t");
    table.WriteLock(true);
    turns.TellChild('g');
    EXPECT_EQ(ExitCodeOf(reader), 0);
    table.WriteUnlock(true);
}

}  // namespace
}  // namespace cairn::testing
