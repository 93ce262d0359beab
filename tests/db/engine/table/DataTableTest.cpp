// The shared table object: creating, opening, closing, exclusive rules, the
// lock-file entry, the missing index, deleting and renaming.
#include "TableFixture.h"

#include "db/engine/data/LogTableFile.h"
#include "db/engine/session/LockFileFormat.h"
#include <cstdio>

namespace cairn::testing {
namespace {

// Runs the create, open, close, delete and rename calls on tables in one folder and checks the
// outcome on the table object, in the directory's count of open tables and in the files on the
// disk. QuickFolder() starts a new session with each call, so two calls stand for two users of the
// folder, while a kept TDataDirectory reference stays within one session. Refusals are thrown as
// errors and compared by code through ErrorCodeOf. The tests about a lost index first close the
// table, then remove log.idx, and leave the repair to the next open.
TEST_F(TableTest, CreatedTableHasDataAndIndexFileAndIsExclusive)
{
    TDataDirectory& directory = QuickFolder();
    TDataTable& table = CreateDataTable(directory, "log", false, LogDefinition());
    EXPECT_TRUE(table.Exclusive());
    EXPECT_EQ(table.UseCount(), 1);
    EXPECT_TRUE(Exists("log.dat") && Exists("log.idx"));
    EXPECT_FALSE(Exists("log.blb"));
    // The name differs from the open table's only in case, and the answer is refused access, not a
    // missing file: names are matched without regard to case, and exclusive use shuts out even the
    // session that holds it.
    EXPECT_EQ(ErrorCodeOf([&] { OpenDataTable(directory, "LOG"); }), CAIRN_OSEACCES);
    EXPECT_EQ(ErrorCodeOf([&] { CreateDataTable(directory, "log", false, LogDefinition()); }), CAIRN_OSEACCES);
    CloseDataTable(directory, table, false);
    EXPECT_EQ(directory.DataTableCount(), 0u);
    // An exclusive table never reaches the lock file.
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(1, {}));
}

TEST_F(TableTest, AFailedCreationLeavesNoFiles)
{
    TDataDirectory& directory = QuickFolder();
    TTableDefinition definition = LogDefinition();
    definition.IndexPageSize = 100;  // refused by the index file
    EXPECT_NE(ErrorCodeOf([&] { CreateDataTable(directory, "log", false, definition); }), 0);
    // Only the index file objects to the page size, yet the data file must be gone as well: a
    // creation leaves both files or neither.
    EXPECT_FALSE(Exists("log.dat") || Exists("log.idx"));
    EXPECT_EQ(directory.DataTableCount(), 0u);
}

TEST_F(TableTest, SharedOpensShareOneObjectAndRegisterTheTable)
{
    CreateLogTable();
    TDataDirectory& directory = QuickFolder();
    TDataTable& first = OpenDataTable(directory, "log");
    // Another spelling finds the object already open, so the use count goes to 2 and no second
    // object is made.
    TDataTable& second = OpenDataTable(directory, "Log");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.UseCount(), 2);
    EXPECT_EQ(first.ClientUseCount(), 2);
    ASSERT_NE(first.DataTableLocks(), nullptr);
    EXPECT_EQ(first.DataTableLocks()->TableID(), 1);
    // The first value is 2 here and 1 in the lock file no table was entered in; the one entry,
    // log, has table ID 1.
    EXPECT_EQ(ReadWholeFile(LockFile()), EncodeLockFile(2, {"log"}));
    EXPECT_EQ(first.DataTableLocks()->LockStates(), 0);  // the open's read lock is gone again
    EXPECT_EQ(ErrorCodeOf([&] { OpenDataTable(directory, "log", ExclusiveOpen()); }), CAIRN_OSEACCES);
    // Another session opens the same table with an object of its own.
    TDataDirectory& other = QuickFolder();
    EXPECT_NE(&OpenDataTable(other, "log"), &first);
    // Both opens gave the same object, so it is closed twice through one reference. The first
    // close takes the uses from 2 to 1 and the directory keeps the object; the second drops it,
    // and the reference must not be used after that.
    CloseDataTable(directory, first, false);
    EXPECT_EQ(directory.DataTableCount(), 1u);
    CloseDataTable(directory, first, false);
    EXPECT_EQ(directory.DataTableCount(), 0u);
}

TEST_F(TableTest, ExclusiveOpenKeepsOtherSessionsOut)
{
    CreateLogTable();
    TDataDirectory& directory = QuickFolder();
    TDataTable& table = OpenDataTable(directory, "log", ExclusiveOpen());
    // An exclusive table has no lock object, so code that may meet one has to test this pointer
    // before using it.
    EXPECT_EQ(table.DataTableLocks(), nullptr);
    EXPECT_EQ(ErrorCodeOf([&] { OpenDataTable(QuickFolder(), "log"); }), CAIRN_OSEACCES);
    CloseDataTable(directory, table, false);
    // The exclusive hold ends with the close: the same open that was refused above now goes
    // through in a new session.
    EXPECT_NO_THROW(OpenDataTable(QuickFolder(), "log"));
}

TEST_F(TableTest, MissingDataFileRaisesNotFoundNamingTheTable)
{
    TDataDirectory& directory = QuickFolder();
    try {
        OpenDataTable(directory, "nothing");
        // Without this the test would pass if the open threw nothing, since the checks on the
        // error sit in the handler.
        FAIL() << "no error";
    } catch (const ECairnEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), CAIRN_OSENOENT);
        EXPECT_EQ(e.TableName(), "nothing");
    }
    // The failed open must not leave a half-made table object counted in the directory.
    EXPECT_EQ(directory.DataTableCount(), 0u);
    // A name of 61 characters is reported like a missing table, with no error code of its own.
    EXPECT_EQ(ErrorCodeOf([&] { OpenDataTable(directory, std::string(61, 'x')); }), CAIRN_OSENOENT);
}

TEST_F(TableTest, KeptOpenTablesStayOpenUntilTheFolderCloses)
{
    CreateLogTable();
    TDataSession& session = QuickSession();
    // The last argument is what keeps tables open after their last close; the other tests that
    // open a directory directly pass false.
    TDataDirectory& directory = session.OpenDataDirectory("db", FFolder.Path(), true);
    TDataTable& table = OpenDataTable(directory, "log");
    CloseDataTable(directory, table, false);
    EXPECT_EQ(directory.DataTableCount(), 1u);
    EXPECT_TRUE(table.IsOpen());
    // The same address comes back, so the idle object is used again and not replaced by a new one.
    EXPECT_EQ(&OpenDataTable(directory, "log"), &table);
    // The reopen counts as a use again, and a table in use cannot be deleted, so it has to be
    // closed before the delete.
    CloseDataTable(directory, table, false);
    // Deleting frees the idle object and its files first.
    DeleteDataTable(directory, "log");
    EXPECT_EQ(directory.DataTableCount(), 0u);
    EXPECT_FALSE(Exists("log.dat") || Exists("log.idx"));
}

// Four rows written the way an insert writes them, the third one freed again.
void FillLogTable(TDataTable& Table)
{
    TDataFile& file = Table.DataFile();
    TDataEngine& engine = Table.DataDirectory().DataEngine();
    // Built from the file's own field definitions and record length, so the rows match the layout
    // the table was created with.
    const TRecordFormat format(engine, "log", file.FieldDefinitions(), file.RecordLength(), 0);
    for (int i = 0; i < 4; ++i)
        test::InsertRow(file, format, [](std::vector<std::uint8_t>&) {});
    TBufferRef slot;
    // Rows are numbered from 1, so freeing slot 3 leaves 1, 2 and 4: a gap in the middle that a
    // rebuild has to step over.
    file.ReadRecordSlot(nullptr, 3, TBufferedFile::DirectionNone, slot);
    file.FreeRecordSlot(slot.As<TRecord>());
    file.DecRecordCount();
    // A count that is plainly wrong: when a test later reads 3, the number can only come from
    // counting the live rows, not from the old header.
    file.SetRecordCount(99);  // the rebuild counts them again
    Table.UpdateHeaderStamps(true, false, false);
}

TEST_F(TableTest, DeletedIndexIsRecreatedAndItsPrimaryIndexRebuilt)
{
    TDataDirectory& creator = QuickFolder();
    TDataTable& created = CreateDataTable(creator, "log", false, LogDefinition());
    FillLogTable(created);
    CloseDataTable(creator, created, false);
    // Removed only after the close, so that the next open is the one to find the file missing.
    std::filesystem::remove(FFolder.File("log.idx"));

    TDataTable& table = OpenDataTable(QuickFolder(), "log");
    // The flag stays set on the object whose open did the rebuild; the second session's object
    // below has it clear.
    EXPECT_TRUE(table.MissingIndex());
    // Whatever locks the rebuild needed are given back by the time the open returns.
    EXPECT_EQ(table.DataTableLocks()->LockStates(), 0);
    EXPECT_EQ(table.DataFile().RecordCount(), 3);
    EXPECT_TRUE(table.IndexFile().AutoPrimaryIndex());
    std::vector<std::uint32_t> records;
    table.IndexFile().Tree(0).Scan([&](const std::uint8_t*, std::uint32_t Record) {
        records.push_back(Record);
        return true;
    });
    // Four rows went in and the third was freed, so the new index holds 1, 2 and 4 and no key for
    // the free slot.
    EXPECT_EQ(records, (std::vector<std::uint32_t>{1, 2, 4}));

    // A second session finds it whole and leaves it alone.
    const std::vector<std::uint8_t> rebuilt = ReadWholeFile(FFolder.File("log.idx"));
    TDataTable& other = OpenDataTable(QuickFolder(), "log");
    EXPECT_FALSE(other.MissingIndex());
    // Comparing all the bytes, not just the flag, shows that the second open did not write a
    // different index.
    EXPECT_EQ(ReadWholeFile(FFolder.File("log.idx")), rebuilt);
}

// Parent and child open the table at about the same time after its index is removed. Either may be
// the one to rebuild it, so the test checks just the end state, and it runs five rounds because
// the timing differs from one to the next.
TEST_F(TableTest, TwoProcessesOpeningATableWithoutIndexRebuildItOnce)
{
    TDataDirectory& creator = QuickFolder();
    TDataTable& created = CreateDataTable(creator, "log", false, LogDefinition());
    FillLogTable(created);
    CloseDataTable(creator, created, false);
    for (int round = 0; round < 5; ++round) {
        std::filesystem::remove(FFolder.File("log.idx"));
        const pid_t child = ::fork();
        if (child == 0) {
            // The child must never return into the test: it would tear down
            // the folder the parent is still using.
            try {
                // The child builds an engine of its own and does not work on the copy of the
                // parent's that the fork left it.
                TDataEngine engine;
                engine.Initialize();
                TDataSession& session = engine.StartDataSession<TDataSession>(engine);
                OpenDataTable(session.OpenDataDirectory("db", FFolder.Path(), false), "log");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child: %s\n", e.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        // The usual lock waits: the other process may hold the write lock for
        // as long as its rebuild takes on a busy machine.
        TDataSession& session = NewSession();
        // Opened before waiting for the child, so that the two opens can overlap; waiting first
        // would turn the race into two opens in a row.
        TDataTable& table = OpenDataTable(OpenFolder(session), "log");
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that threw exits with 1, and one that crashed fails WIFEXITED, so both kinds of
        // failure show here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The child may have changed the table since this open; taking the read lock brings the
        // counts checked below up to date.
        table.ReadLockTable();
        EXPECT_EQ(table.IndexFile().Tree(0).KeyCount(), 3u) << round;
        EXPECT_EQ(table.DataFile().RecordCount(), 3) << round;
        // Ends this round's use of the table along with the read lock taken above, so the next
        // round removes the index of a table this process no longer has open.
        FEngine.CloseDataSession(session);
    }
}

TEST_F(TableTest, ReadOnlyFolderRefusesChangesButOpensTables)
{
    TDataSession& creator = QuickSession();
    TDataDirectory& made = OpenFolder(creator);
    CloseDataTable(made, CreateDataTable(made, "log", false, LogDefinition()), false);
    FEngine.CloseDataSession(creator);
    // With the lock file gone and its session closed, the next session has to open everything anew
    // and so runs into the fault set below.
    std::filesystem::remove(LockFile());
    FFaults.FailWritableOpens(EROFS);
    TDataDirectory& directory = QuickFolder();
    // The faults are lifted at once, so the refusals that follow come from the directory's own
    // read-only state, settled when it was opened, and not from a failing disk.
    FFaults.ClearFaults();
    EXPECT_TRUE(directory.ReadOnly());
    EXPECT_EQ(ErrorCodeOf([&] { CreateDataTable(directory, "other", false, LogDefinition()); }), CAIRN_OSEACCES);
    EXPECT_FALSE(Exists("other.dat"));
    EXPECT_EQ(ErrorCodeOf([&] { DeleteDataTable(directory, "log"); }), CAIRN_OSEACCES);
    EXPECT_EQ(ErrorCodeOf([&] { RenameDataTable(directory, "log", directory, "new", false); }), CAIRN_OSEACCES);
    TDataTable& table = OpenDataTable(directory, "log");
    EXPECT_TRUE(table.ReadOnly());
    // Never recreates the index of a read-only table.
    CloseDataTable(directory, table, false);
    std::filesystem::remove(FFolder.File("log.idx"));
    // In a writable folder this open would rebuild the index. Here it fails as not found and
    // leaves the folder as it was.
    EXPECT_EQ(ErrorCodeOf([&] { OpenDataTable(directory, "log"); }), CAIRN_OSENOENT);
    EXPECT_FALSE(Exists("log.idx"));
}

TEST_F(TableTest, DeleteAndRenameRefuseATableInUse)
{
    CreateLogTable();
    TDataDirectory& directory = QuickFolder();
    TDataTable& table = OpenDataTable(directory, "log");
    EXPECT_EQ(ErrorCodeOf([&] { DeleteDataTable(directory, "log"); }), CAIRN_OSEACCES);
    EXPECT_EQ(ErrorCodeOf([&] { RenameDataTable(directory, "LOG", directory, "x", false); }), CAIRN_OSEACCES);
    CloseDataTable(directory, table, false);
    // A one-byte backup already in the way; the size check below tells whether the rename really
    // replaced it.
    WriteWholeFile(FFolder.File("log.dbk"), {9});
    // With the last argument true, the files move to the backup extensions, which is why source
    // and target may have the same name.
    RenameDataTable(directory, "log", directory, "log", true);
    EXPECT_TRUE(Exists("log.dbk") && Exists("log.ibk"));
    EXPECT_GT(std::filesystem::file_size(FFolder.File("log.dbk")), 1u);  // the old backup was replaced
    EXPECT_FALSE(Exists("log.dat"));
    RenameDataTable(directory, "log", directory, "renamed", false);  // no such table: nothing to rename
    // The rename of the missing table raised nothing, so this open shows that it made no table
    // either.
    EXPECT_EQ(ErrorCodeOf([&] { OpenDataTable(directory, "renamed"); }), CAIRN_OSENOENT);
}

TEST_F(TableTest, TheMemoryDirectoryKeepsItsTablesOffTheDisk)
{
    TDataSession& session = QuickSession();
    // The directory name picks the memory directory, even though the path given is that of the
    // real folder.
    TDataDirectory& memory = session.OpenDataDirectory("MEMORY", FFolder.Path(), false);
    EXPECT_TRUE(memory.InMemory());
    EXPECT_TRUE(memory.Locks().LockFree());
    TDataTable& created = CreateDataTable(memory, "scratch", false, LogDefinition());
    CloseDataTable(memory, created, false);
    // The table outlives its last close: there is no file to read it back from, so the directory
    // itself must keep it.
    EXPECT_TRUE(memory.DataTableExists("scratch", false, false));
    TDataTable& table = OpenDataTable(memory, "scratch");
    // Unlike an exclusive table it does have a lock object, but with table ID 0, where the first
    // table entered in a lock file gets 1.
    EXPECT_EQ(table.DataTableLocks()->TableID(), 0);  // nothing to share it with
    EXPECT_FALSE(Exists("scratch.dat") || Exists("cairn.lck"));
    // The same folder on disk is another directory.
    EXPECT_FALSE(OpenFolder(session).DataTableExists("scratch", false, false));
}

TEST_F(TableTest, EmptyingCutsTheFilesBackAndOthersNoticeIt)
{
    TDataDirectory& creator = QuickFolder();
    TDataTable& created = CreateDataTable(creator, "log", false, LogDefinition());
    FillLogTable(created);
    CloseDataTable(creator, created, false);
    // FillLogTable writes rows to the data file only, so the index still has the size of an empty
    // one, the size to expect after emptying.
    const auto emptySize = std::filesystem::file_size(FFolder.File("log.idx"));
    std::filesystem::remove(FFolder.File("log.idx"));
    TDataTable& reader = OpenDataTable(QuickFolder(), "log");  // rebuilds the index
    // Makes sure the rebuild made the file grow; otherwise the later size check would pass without
    // anything having been cut back.
    ASSERT_GT(std::filesystem::file_size(FFolder.File("log.idx")), emptySize);
    TDataTable& writer = OpenDataTable(QuickFolder(), "log");
    writer.WriteLockTable();
    writer.EmptyTable();
    writer.WriteUnlockTable();
    EXPECT_EQ(std::filesystem::file_size(FFolder.File("log.idx")), emptySize);
    EXPECT_EQ(writer.DataFile().IOBlocksUsed(), 0);
    // True means that a change was found. The reader opened the table with three rows and must now
    // drop what it remembers and show none.
    EXPECT_TRUE(reader.ReadLockTable());
    EXPECT_EQ(reader.DataFile().RecordCount(), 0);
    EXPECT_EQ(reader.DataFile().IOBlocksUsed(), 0);
}

}  // namespace
}  // namespace cairn::testing
