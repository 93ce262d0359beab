// Sessions and their directories: opening and sharing folders, read-only
// folders, table names, and lock files shared by different lock layouts.
#include "SessionFixture.h"

#include "db/engine/session/LockFileFormat.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>

namespace cairn::testing {
namespace {

TEST_F(SessionTest, AFolderIsSharedByEveryoneInTheSessionThatNamesIt)
{
    TDataSession& session = NewSession();
    const std::string path = FFolder.Path();
    // Path() ends in a separator; cutting it off shows that the session puts it back, and that
    // blanks and tabs around the path are dropped.
    const std::string bare = path.substr(0, path.size() - 1);
    TDataDirectory& first = session.OpenDataDirectory("db", "  " + bare + " \t", false);
    EXPECT_EQ(first.Directory(), path);
    EXPECT_EQ(first.DatabaseName(), bare);
    // The path decides what is shared, not the database name: "other" gets the same object and
    // raises its use count to 2. Different options on the same path, as in the next line, give a
    // directory of their own.
    EXPECT_EQ(&session.OpenDataDirectory("other", path, false), &first);
    EXPECT_NE(&session.OpenDataDirectory("other", path, false, true, true), &first);
    EXPECT_EQ(first.UseCount(), 2);
    EXPECT_EQ(session.DataDirectoryCount(), 2u);
    // The first close only takes the use count from 2 to 1, so both directories stay; the second
    // removes this one and leaves the one opened with other options.
    session.CloseDataDirectory(first);
    EXPECT_EQ(session.DataDirectoryCount(), 2u);
    session.CloseDataDirectory(first);
    EXPECT_EQ(session.DataDirectoryCount(), 1u);
    // A second session gets a directory of its own on the same folder.
    EXPECT_NE(&OpenFolder(NewSession()), &first);
}

TEST_F(SessionTest, AnEmptyPathIsTheCurrentFolder)
{
    const auto previous = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    std::filesystem::current_path(FFolder.Path());
    Touch("t.dat");
    {
        TDataSession& session = NewSession();
        TDataDirectory& directory = session.OpenDataDirectory("db", "   ", false);
        EXPECT_EQ(directory.Directory(), "");
        // Nothing was added by hand: opening the folder lists the table file already in it.
        EXPECT_EQ(directory.Locks().TableCount(), 1u);
        EXPECT_TRUE(directory.DataTableExists("T", false, false) || directory.DataTableExists("t", false, false));
        // The directory's path is empty and so depends on the current folder; the session is
        // closed before that changes.
        FEngine.CloseDataSession(session);
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(LockFile()));
}

TEST_F(SessionTest, SessionDefaultsAndPrivateDirectory)
{
    TDataSession& session = NewSession();
    EXPECT_EQ(session.FLockRetries, 15);
    EXPECT_EQ(session.FLockWait, 100);
    EXPECT_EQ(session.PrivateDirectory(), FFaults.TempFolder());
    session.SetPrivateDirectory("  /some/where ");
    EXPECT_EQ(session.PrivateDirectory(), "/some/where/");
    // An empty path means the current folder here too, not a return to the temporary folder of the
    // default.
    session.SetPrivateDirectory("");
    EXPECT_EQ(session.PrivateDirectory(), FFaults.CurrentFolder());
}

TEST_F(SessionTest, TableExistenceAndTemporaryNames)
{
    Touch("log.dat");
    TDataDirectory& directory = OpenFolder(NewSession());
    EXPECT_TRUE(directory.DataTableExists("log", false, false));
    EXPECT_FALSE(directory.DataTableExists("log", true, false));
    EXPECT_FALSE(directory.DataTableExists("missing", false, false));
    const std::string name = directory.GetTempDataTableName();
    EXPECT_FALSE(directory.DataTableExists(name, false, true));
    // A temporary name is not reserved by asking for it; only a file of that name makes the next
    // call move on, and then just the last character differs.
    Touch(name + ".dat");
    const std::string next = directory.GetTempDataTableName();
    EXPECT_NE(next, name);
    EXPECT_EQ(next.substr(0, next.size() - 1), name.substr(0, name.size() - 1));
}

TEST_F(SessionTest, AFolderWhereNoLockFileCanBeMadeIsReadOnlyAndLockFree)
{
    // The fault must be set before the folder is opened, since that is when the lock file would be
    // made. No lock file exists yet, so there is nothing to open for reading either.
    FFaults.FailWritableOpens(EROFS);
    TDataDirectory& directory = OpenFolder(NewSession());
    EXPECT_TRUE(directory.ReadOnly());
    EXPECT_TRUE(directory.Locks().LockFree());
    FFaults.ClearFaults();
    // Writing works again by now, so a missing file shows that opening the folder made none.
    EXPECT_FALSE(std::filesystem::exists(LockFile()));
    try {
        directory.CheckNotReadOnly("newtable");
        FAIL() << "no error";
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), CAIRN_OSEACCES);
        EXPECT_EQ(e.TableName(), "newtable");
    }
    // Locks succeed without locking anything.
    TDataTableLocks& table = directory.Locks().AddDataTable("log");
    EXPECT_TRUE(table.WriteLock(true));
    // Another user gets the same write lock while the first still has it, which real locks would
    // refuse.
    EXPECT_TRUE(OtherLocks().AddDataTable("log").WriteLock(true));
}

TEST_F(SessionTest, AReadOnlyLockFileStillLocks)
{
    // Two locks below are meant to be refused, and each would otherwise be retried for the full
    // default wait.
    ShortLockWaits();
    // This makes the lock file, with log as table 1, before writable opens start to fail; that is
    // the difference from the lock-free case above.
    OtherLocks().AddDataTable("log");
    FFaults.FailWritableOpens(EROFS);
    TDataDirectory& directory = OpenFolder(NewSession());
    FFaults.ClearFaults();
    EXPECT_TRUE(directory.ReadOnly());
    EXPECT_FALSE(directory.Locks().LockFree());
    EXPECT_EQ(ErrorCodeOf([&] { directory.CheckNotReadOnly("log"); }), CAIRN_OSEACCES);
    // LOG finds the entry written as log, so names are matched without regard to case and both
    // sides lock the same table.
    TDataTableLocks& reader = directory.Locks().AddDataTable("LOG");
    EXPECT_EQ(reader.TableID(), 1);
    TDataTableLocks& writer = OtherLocks().AddDataTable("log");
    // Refusal is tried both ways: a writer keeps the reader out, then the reader keeps the writer
    // out.
    writer.WriteLock(true);
    EXPECT_EQ(ErrorCodeOf([&] { reader.ReadLock(); }), CAIRN_READLOCK);
    writer.WriteUnlock(true);
    EXPECT_TRUE(reader.ReadLock());
    EXPECT_EQ(ErrorCodeOf([&] { writer.WriteLock(true); }), CAIRN_WRITELOCK);
    // A table the file does not list cannot be added: it is used unlisted.
    EXPECT_EQ(directory.Locks().AddDataTable("unknown").TableID(), 0);
    // Still log alone: the unlisted table left no trace in the file.
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(2, {"log"}));
}

TEST_F(SessionTest, TheLockFileIsNotInheritedByStartedPrograms)
{
    OpenFolder(NewSession());
    int found = 0;
    // Each entry here is a link from a descriptor number to its open file, which is how the
    // descriptor of the lock file is found without asking the engine.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (error || target != std::filesystem::path(LockFile()))
            continue;
        ++found;
        const int fd = std::stoi(entry.path().filename().string());
        // With FD_CLOEXEC the system closes the descriptor when a new program is executed.
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    // Without this count the test would pass if the loop matched no descriptor.
    EXPECT_EQ(found, 1);
}

TEST_F(SessionTest, ProcessesWithDifferentLockLayoutsRefuseEachOther)
{
    OpenFolder(NewSession());
    // A second engine in this process plays the other process; its lock layout is chosen before
    // Initialize.
    TDataEngine large;
    large.SetLargeFileSupport(true);
    large.Initialize();
    TDataSession& session = large.StartDataSession<TDataSession>(large);
    EXPECT_EQ(ErrorCodeOf([&] { session.OpenDataDirectory("db", FFolder.Path(), false); }), CAIRN_LOCKREADLOCK);
    // The refused open leaves no half-opened directory behind, so the same session can try again
    // below.
    EXPECT_EQ(session.DataDirectoryCount(), 0u);
    // Once the other layout has gone, the folder is free again.
    FEngine.Reset();
    EXPECT_NO_THROW(session.OpenDataDirectory("db", FFolder.Path(), false));
}

}  // namespace
}  // namespace cairn::testing
