// The lock file: its bytes, its creation in a folder, and the table list.
#include "SessionFixture.h"

#include "db/engine/session/LockFileFormat.h"

#include <filesystem>
#include <sys/stat.h>

namespace cairn::testing {
namespace {

// Checks the lock file at two levels: first the plain functions that turn table names into bytes
// and back, then directories opened on a temporary folder, whose file is read back and compared
// with what the encoder gives for the expected list. The file holds a four-byte update count, a
// four-byte length, then for each table one length byte and its characters. A table's ID is its
// place in that list counted from 1, so the order of the entries matters as much as their names.
// Opening a folder creates the file when it is absent, and adding an unknown table appends an
// entry and moves the count on.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> Values)
{
    std::vector<std::uint8_t> bytes;
    for (int v : Values)
        bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

TEST(LockFileFormatTest, EncodesCountLengthAndEntriesAndWrapsTheCount)
{
    // Both numbers are stored low byte first. The length covers its own four bytes plus the
    // entries, so an empty list has length 4.
    EXPECT_EQ(EncodeLockFile(1, {}), Bytes({1, 0, 0, 0, 4, 0, 0, 0}));
    // 258 is 1 * 256 + 2, hence the bytes 2, 1, 0, 0. The entries take 3 + 2 = 5 bytes, which with
    // the length's own four makes 9.
    EXPECT_EQ(EncodeLockFile(258, {"ab", "c"}), Bytes({2, 1, 0, 0, 9, 0, 0, 0, 2, 'a', 'b', 1, 'c'}));
    EXPECT_EQ(EncodeLockFileEntries({std::string(300, 'x')}).size(), 256u);  // cut to 255
    EXPECT_EQ(NextUpdateCount(1), 2);
    // The count stays positive: the largest signed 32-bit value is followed by 1, not by 0 or a
    // negative number.
    EXPECT_EQ(NextUpdateCount(2147483647), 1);
}

TEST(LockFileFormatTest, RefusesEntriesThatDoNotSplitExactly)
{
    EXPECT_EQ(DecodeLockFileEntries(Bytes({2, 'a', 'b', 1, 'c'})), (std::vector<std::string>{"ab", "c"}));
    // No bytes at all is a valid list without tables, so the result holds an empty vector and
    // differs from a refusal.
    EXPECT_EQ(DecodeLockFileEntries({}), std::vector<std::string>{});
    EXPECT_FALSE(DecodeLockFileEntries(Bytes({3, 'a', 'b'})));
    // 4 is the length of an empty list, so 3 would not even cover the length field.
    EXPECT_FALSE(ValidLockFileListLength(3));
    EXPECT_FALSE(ValidLockFileListLength(-8));
}

TEST_F(SessionTest, NewFolderGetsAnEightByteLockFileWithTheTableFilesPermissions)
{
    for (const mode_t mask : {022, 077, 002}) {
        // The mask belongs to the whole process, so it is put back right after the open, before a
        // failed ASSERT can leave the test.
        const mode_t old = ::umask(mask);
        TDataSession& session = NewSession();
        OpenFolder(session);
        ::umask(old);
        EXPECT_EQ(ReadWholeFile(LockFile()), Bytes({1, 0, 0, 0, 4, 0, 0, 0}));
        struct stat st {};
        ASSERT_EQ(::stat(LockFile().c_str(), &st), 0);
        // The mask's bits are cleared from 0666: 022 gives 0644, 077 gives 0600 and 002 gives
        // 0664.
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << mask;
        // Only the lock file is left behind: no temporary name.
        std::vector<std::string> names;
        FFaults.ListFolder(FFolder.Path(), names);
        EXPECT_EQ(names, std::vector<std::string>{"cairn.lck"});
        FEngine.CloseDataSession(session);
        // A file left here would be reused in the next round and keep the permissions of this
        // round's mask.
        std::filesystem::remove(LockFile());
    }
}

TEST_F(SessionTest, NewLockFileListsTheDataFilesInListingOrder)
{
    for (const char* name : {"zeta.dat", "alpha.dat", "notes.txt", "mid.dat", "backup.dbk"})
        Touch(name);
    std::vector<std::string> listing;
    // The expected order is taken from a listing, because a folder need not list its files by name
    // or in the order they were made.
    FFaults.ListFolder(FFolder.Path(), listing);
    std::vector<std::string> expected;
    for (const std::string& name : listing) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0)
            expected.push_back(name.substr(0, name.size() - 4));
    }
    TDataDirectoryLocks& locks = OpenFolder(NewSession()).Locks();
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(1, expected));
    ASSERT_EQ(locks.TableCount(), 3u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(locks.Table(i).TableName(), expected[i]);
        EXPECT_EQ(locks.Table(i).TableID(), static_cast<std::int32_t>(i + 1));
    }
}

// The folder starts with three tables, so the two names added by parent and child must get IDs 4
// and 5, in either order. A second file made over the first would lose one of them or give both
// the same ID.
TEST_F(SessionTest, ProcessesCreatingTheLockFileAtOnceShareOneList)
{
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        Touch(name);
    for (int round = 0; round < 10; ++round) {
        std::filesystem::remove(LockFile());
        const pid_t child = ::fork();
        if (child == 0) {
            // The child builds an engine of its own instead of using the fixture's. If its table
            // did not get ID 4, the parent's must have come first, at index 3: FindDataTable
            // counts from 0, TableID from 1.
            TDataEngine engine;
            engine.Initialize();
            TDataSession& session = engine.StartDataSession<TDataSession>(engine);
            TDataDirectoryLocks& locks = session.OpenDataDirectory("db", FFolder.Path(), false).Locks();
            ::_exit(locks.AddDataTable("child").TableID() == 4 || locks.FindDataTable("parent") == 3 ? 0 : 1);
        }
        TDataSession& session = NewSession();
        TDataDirectoryLocks& locks = OpenFolder(session).Locks();
        EXPECT_FALSE(locks.ReadOnly());
        const std::int32_t id = locks.AddDataTable("parent").TableID();
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
        EXPECT_TRUE(id == 4 || id == 5) << round;
        // The child has exited by now, so the file holds both additions and no longer changes.
        const std::vector<std::uint8_t> bytes = ReadWholeFile(LockFile());
        ASSERT_GE(bytes.size(), 8u);
        const auto names = DecodeLockFileEntries({bytes.begin() + 8, bytes.end()});
        ASSERT_TRUE(names) << round;
        EXPECT_EQ(names->size(), 5u) << round;
        EXPECT_EQ(DecodeLockFileInt(bytes.data() + 4), static_cast<std::int32_t>(bytes.size() - 4));
        FEngine.CloseDataSession(session);
    }
}

TEST_F(SessionTest, AnExistingLockFileIsUsedAsItIs)
{
    WriteWholeFile(LockFile(), EncodeLockFile(7, {"one", "two"}));
    // A data file that the existing list does not mention is not added on opening, and the count
    // stays at 7.
    Touch("three.dat");
    TDataDirectoryLocks& locks = OpenFolder(NewSession()).Locks();
    EXPECT_EQ(locks.TableCount(), 2u);
    EXPECT_EQ(locks.UpdateCount(), 7);
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(7, {"one", "two"}));
}

TEST_F(SessionTest, TablesAreAppendedOnFirstUseAndMatchedWithoutCase)
{
    Touch("first.dat");
    TDataDirectoryLocks& locks = OpenFolder(NewSession()).Locks();
    EXPECT_EQ(locks.AddDataTable("second").TableID(), 2);
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(2, {"first", "second"}));
    EXPECT_EQ(locks.AddDataTable("SECOND").TableID(), 2);
    EXPECT_EQ(locks.AddDataTable("First").TableID(), 1);
    EXPECT_EQ(locks.FindDataTable("sEcOnD"), 1);
    // Looking up known names in another case appended nothing: 8 bytes of prefix, 6 for "first"
    // and 7 for "second".
    EXPECT_EQ(ReadWholeFile(LockFile()).size(), 8u + 6 + 7);

    // Another open learns the new entry through the update count, and its
    // own addition comes after it.
    TDataDirectoryLocks& other = OtherLocks();
    EXPECT_EQ(other.AddDataTable("third").TableID(), 3);
    EXPECT_EQ(locks.AddDataTable("Third").TableID(), 3);
    EXPECT_EQ(locks.UpdateCount(), 3);
}

TEST_F(SessionTest, UpdateCountAfterTheLargestIsOne)
{
    WriteWholeFile(LockFile(), EncodeLockFile(2147483647, {"a"}));
    TDataDirectoryLocks& locks = OpenFolder(NewSession()).Locks();
    locks.AddDataTable("b");
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(1, {"a", "b"}));
    // A session that had read 2147483647 sees the change.
    EXPECT_EQ(OtherLocks().FindDataTable("b"), 1);
}

TEST_F(SessionTest, The4097thTableRaisesDatabaseFull)
{
    std::vector<std::string> names;
    for (int i = 0; i < 4096; ++i)
        names.push_back("t" + std::to_string(i));
    // The list starts full, so the lookup of T4095 shows that a known name still works at the
    // limit, and only a new one is refused.
    WriteWholeFile(LockFile(), EncodeLockFile(5, names));
    TDataDirectoryLocks& locks = OpenFolder(NewSession()).Locks();
    EXPECT_EQ(locks.AddDataTable("T4095").TableID(), 4096);
    try {
        locks.AddDataTable("another");
        FAIL() << "no error";
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), CAIRN_DATABASEFULL);
        // The error names the database by the folder's path without its last character.
        EXPECT_EQ(e.DatabaseName(), FFolder.Path().substr(0, FFolder.Path().size() - 1));
    }
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(5, names));
}

TEST_F(SessionTest, AFailedAppendLeavesTheListAsItWas)
{
    TDataDirectoryLocks& locks = OpenFolder(NewSession()).Locks();
    // Set after the open, so that the append fails and not the creation of the file.
    FFaults.FailNextWrite(ENOSPC);
    EXPECT_EQ(ErrorCodeOf([&] { locks.AddDataTable("lost"); }), CAIRN_WRITEERR);
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(1, {}));
    // The failed name used up neither an ID nor a count: this table gets ID 1, and the count goes
    // from 1 to 2.
    EXPECT_EQ(locks.AddDataTable("kept").TableID(), 1);
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(2, {"kept"}));
}

TEST_F(SessionTest, ADamagedOrTruncatedLockFileIsRefusedNamingIt)
{
    const std::vector<std::vector<std::uint8_t>> damaged = {
        Bytes({1, 0, 0, 0, 9, 0, 0, 0, 5, 'a'}),  // an entry longer than the list
        Bytes({1, 0, 0}),                         // cut inside the prefix
        {},                                       // emptied
        Bytes({'g', 'a', 'r', 'b', 'a', 'g', 'e', '\n'}),
    };
    for (const auto& bytes : damaged) {
        WriteWholeFile(LockFile(), bytes);
        TDataSession& session = NewSession();
        try {
            OpenFolder(session);
            ADD_FAILURE() << "opened";
        } catch (const ECairnEngineError& error) {
            // An emptied file is refused like the others; it is not taken for a new one and filled
            // in.
            EXPECT_EQ(error.ErrorCode(), CAIRN_BADSIGNATURE);
            EXPECT_NE(std::string(error.what()).find(LockFile()), std::string::npos) << error.what();
        }
        FEngine.CloseDataSession(session);
    }
}

}  // namespace
}  // namespace cairn::testing
