// ALTER TABLE on tables with rows: what each kind of change does to the
// rows, the files and the counters, and what a refused or abandoned one
// leaves (nothing).

#include "TableStatementSupport.h"

#include <fstream>

#include <sys/stat.h>

namespace cairn::test {
namespace {

using Strings = std::vector<std::string>;

class AlterTableTest : public TableStatementTest {
protected:
    void SetUp() override
    {
        TableStatementTest::SetUp();
        Run("CREATE TABLE t (Id AUTOINC, Host VARCHAR(20), Rtt INTEGER)");
        Insert({"a", "bb", "12"}, "t");
    }

    std::vector<std::pair<TDataLossCause, std::string>> FLosses;

    // Records each loss; answers Continue and StopAsking as given.
    void AnswerLosses(bool Continue, std::size_t StopAfter = 1000)
    {
        FDataLost = [this, Continue, StopAfter](TDataLossCause Cause, const std::string& Context, bool& Go,
                                                bool& StopAsking) {
            FLosses.emplace_back(Cause, Context);
            Go = Continue;
            StopAsking = FLosses.size() >= StopAfter;
        };
    }
};

TEST_F(AlterTableTest, AddWithDefaultFillsEveryRow)
{
    Run("ALTER TABLE t ADD Status VARCHAR(10) AT 2 DEFAULT 'new'");
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Status", "Host", "Rtt"}));
    EXPECT_EQ(Rows("Status", "t"), (Strings{"new#1", "new#2", "new#3"}));
    EXPECT_EQ(Rows("Host", "t"), (Strings{"a#1", "bb#2", "12#3"}));
    EXPECT_EQ(Check("t").first, 0);
}

TEST_F(AlterTableTest, AddOfAnExistingColumn)
{
    EXPECT_EQ(RunError("ALTER TABLE t ADD Host VARCHAR(5)"), CAIRN_SQLPARSE);
    try {
        Run("ALTER TABLE t ADD Host VARCHAR(5)");
    } catch (const ECairnEngineError& error) {
        EXPECT_NE(std::string(error.what()).find("Duplicate Host column not allowed in ALTER TABLE SQL statement"),
                  std::string::npos)
            << error.what();
    }
    Run("ALTER TABLE t ADD IF NOT EXISTS Host VARCHAR(5)");
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx"}));
}

TEST_F(AlterTableTest, DropReportsEachRowUntilStopAsking)
{
    AnswerLosses(true, 2);
    Run("ALTER TABLE t DROP Rtt");
    EXPECT_EQ(FLosses.size(), 2u);
    EXPECT_EQ(FLosses.front(), std::make_pair(TDataLossCause::dlFieldDeletion, std::string("Rtt")));
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Host"}));
    EXPECT_EQ(Rows("Host", "t"), (Strings{"a#1", "bb#2", "12#3"}));
    EXPECT_EQ(FProgress.back(), 100);
}

TEST_F(AlterTableTest, AbandonedRebuildChangesNothing)
{
    AnswerLosses(false);
    EXPECT_EQ(RunError("ALTER TABLE t DROP Rtt"), CAIRN_SQLEXEC);
    EXPECT_EQ(FLosses.size(), 1u);
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx"}));
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Host", "Rtt"}));
}

TEST_F(AlterTableTest, NoBackupLeavesNoOtherFile)
{
    Run("ALTER TABLE t ADD x INTEGER NOBACKUP");
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx"}));
    EXPECT_EQ(Rows("x", "t"), (Strings{"<null>#1", "<null>#2", "<null>#3"}));
}

// Values change type through their literal text; those that do not fit are
// reported and, when the handler accepts it, become null.
TEST_F(AlterTableTest, ConversionBetweenTypes)
{
    AnswerLosses(true);
    Run("ALTER TABLE t REDEFINE Host INTEGER, REDEFINE Rtt Latency VARCHAR(3)");
    EXPECT_EQ(Rows("Host", "t"), (Strings{"<null>#1", "<null>#2", "12#3"}));
    EXPECT_EQ(FLosses, (std::vector<std::pair<TDataLossCause, std::string>>{
                           {TDataLossCause::dlFieldConversion, "Host"}, {TDataLossCause::dlFieldConversion, "Host"}}));
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Host", "Latency"}));
    EXPECT_EQ(Check("t").first, 0);
}

// A new unique key that existing rows break: each breaking row is reported
// and left out, kept in the backup.
TEST_F(AlterTableTest, DuplicateKeysAreReportedAndLeftOut)
{
    Insert({"a"}, "t");
    AnswerLosses(true);
    Run("ALTER TABLE t ADD PRIMARY KEY (Host)");
    EXPECT_EQ(FLosses, (std::vector<std::pair<TDataLossCause, std::string>>{{TDataLossCause::dlKeyViolation, "Primary"}}));
    EXPECT_EQ(Rows("Host", "t"), (Strings{"12#3", "a#1", "bb#2"}));
    EXPECT_TRUE(Exists("t.dbk"));
    EXPECT_EQ(RunError("ALTER TABLE t ADD PRIMARY KEY (Id)"), CAIRN_SQLPARSE);
    EXPECT_EQ(RunError("ALTER TABLE t DROP PRIMARY KEY, ADD PRIMARY KEY (Id), ADD PRIMARY KEY (Rtt)"), CAIRN_SQLPARSE);
    Run("ALTER TABLE t DROP PRIMARY KEY, ADD PRIMARY KEY (Id)");
    EXPECT_EQ(Rows("Host", "t"), (Strings{"a#1", "bb#2", "12#3"}));
    EXPECT_EQ(Check("t").first, 0);
}

TEST_F(AlterTableTest, HeaderOnlyChangesKeepTheFiles)
{
    Run("ALTER TABLE t REDEFINE Host Hostname DESCRIPTION 'the host', REDEFINE Id DESCRIPTION 'row' "
        "USER MAJOR VERSION 3");
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx"}));
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Hostname", "Rtt"}));
    EXPECT_EQ(Open("t")->DataTable()->DataFile().UserMajorVersion(), 3);
    EXPECT_EQ(Rows("Hostname", "t"), (Strings{"a#1", "bb#2", "12#3"}));
}

// The counter can be raised or lowered, but never below a value the table holds.
TEST_F(AlterTableTest, LastAutoIncNeverBelowTheLargestValue)
{
    Run("ALTER TABLE t LAST AUTOINC 100");
    EXPECT_EQ(Counters("t")[1], 100);
    Run("ALTER TABLE t LAST AUTOINC 1");
    EXPECT_EQ(Counters("t")[1], 3);
    Insert({"d"}, "t");
    EXPECT_EQ(Rows("Id", "t").back(), "4#4");
}

TEST_F(AlterTableTest, UnknownColumnsAndInvalidStructures)
{
    EXPECT_EQ(RunError("ALTER TABLE t DROP nothing"), CAIRN_SQLPARSE);
    EXPECT_EQ(RunError("ALTER TABLE t REDEFINE nothing INTEGER"), CAIRN_SQLPARSE);
    Run("ALTER TABLE t DROP IF EXISTS nothing");
    EXPECT_EQ(RunError("ALTER TABLE t ADD x INTEGER DEFAULT 'abc'"), 10006);
    EXPECT_EQ(RunError("ALTER TABLE missing ADD x INTEGER"), CAIRN_OSENOENT);
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx"}));
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Host", "Rtt"}));
}

// Something in the way of the backup stops the restructure before the old
// files are touched; the temporary table goes again.
TEST_F(AlterTableTest, FailedSwapKeepsTheOldTable)
{
    std::filesystem::create_directory(FFolder.File("t.dbk"));
    std::filesystem::create_directory(FFolder.File("t.dbk/in-the-way"));
    EXPECT_NE(RunError("ALTER TABLE t ADD x INTEGER"), 0);
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.dbk", "t.idx"}));
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Host", "Rtt"}));
    EXPECT_EQ(Rows("Host", "t"), (Strings{"a#1", "bb#2", "12#3"}));
}

// UNIQUE and PRIMARY KEY after a REDEFINE's type are options, not a new
// name; a dropped column takes its indexes with it, the rows stay.
TEST_F(AlterTableTest, RedefineWithAKeyAndDropOfAnIndexedColumn)
{
    const auto indexes = [this] {
        const auto cursor = Open("t");
        const TIndexFile& index = cursor->DataTable()->IndexFile();
        Strings names{index.AutoPrimaryIndex() ? "(automatic)" : index.IndexDisplayName(0)};
        for (std::size_t slot = 1; slot <= index.IndexCount(); ++slot)
            names.push_back(index.GetIndexDefinition(slot).IndexName);
        return names;
    };
    const std::string script = FFolder.File("x.sql");
    std::ofstream(script) << "ALTER TABLE t REDEFINE Host VARCHAR(24) UNIQUE, REDEFINE Id INTEGER PRIMARY KEY;\n";
    const auto run = RunTool(std::string(CAIRN_SQL_PATH) + " '" + FFolder.Path() + "' '" + script + "'");
    EXPECT_EQ(run.first, 0) << run.second;
    EXPECT_EQ(Columns("t"), (Strings{"Id", "Host", "Rtt"}));
    EXPECT_EQ(indexes(), (Strings{"Primary", "Host"}));
    EXPECT_EQ(Rows("Host", "t"), (Strings{"a#1", "bb#2", "12#3"}));
    Run("ALTER TABLE t DROP Id");
    EXPECT_EQ(indexes(), (Strings{"(automatic)", "Host"}));
    Run("ALTER TABLE t TEXT INDEX (Host)");
    Run("ALTER TABLE t DROP Host");
    EXPECT_EQ(Open("t")->DataTable()->IndexFile().GetIndexDefinition(FullTextSlot).KeyFieldCount, 0);
    EXPECT_EQ(indexes(), (Strings{"(automatic)"}));
    EXPECT_EQ(Columns("t"), (Strings{"Rtt"}));
    EXPECT_EQ(Rows("Rtt", "t"), (Strings{"<null>#1", "<null>#2", "<null>#3"}));
    EXPECT_EQ(Check("t").first, 0) << Check("t").second;
}

// The identity of a file on the disk: a file rewritten in place keeps it,
// one put in its place does not.
ino_t Inode(const std::string& Path)
{
    struct stat info {};
    return ::stat(Path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// New index definitions over the same records: the data file stays where it
// is, only the index file is rebuilt and its old one kept.
TEST_F(AlterTableTest, IndexChangesRebuildOnlyTheIndexFile)
{
    struct Case {
        const char* Options;
        Strings Files;
        Strings Hosts;  // in the order of the primary index
    };
    const Case cases[] = {
        {"ADD PRIMARY KEY (Host)", {"t.dat", "t.ibk", "t.idx"}, {"12#3", "a#1", "bb#2"}},
        {"ADD PRIMARY KEY (Id DESC) NOBACKUP", {"t.dat", "t.idx"}, {"12#3", "bb#2", "a#1"}},
        {"TEXT INDEX (Host)", {"t.dat", "t.ibk", "t.idx"}, {"a#1", "bb#2", "12#3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        std::filesystem::remove(FFolder.File("t.ibk"));
        Run("ALTER TABLE t DROP PRIMARY KEY NOBACKUP");
        const ino_t data = Inode(FFolder.File("t.dat"));
        FProgress.clear();
        Run(std::string("ALTER TABLE t ") + c.Options);
        EXPECT_EQ(Files(), c.Files);
        EXPECT_EQ(Inode(FFolder.File("t.dat")), data);
        EXPECT_EQ(Rows("Host", "t"), c.Hosts);
        EXPECT_EQ(FProgress.back(), 100);
        EXPECT_EQ(Check("t").first, 0) << Check("t").second;
    }
}

// A record that breaks the new unique key goes only with a copy of the data
// file kept beside the old index: the two give back the table as it was.
TEST_F(AlterTableTest, IndexRebuildRemovesDuplicatesOnlyWithABackup)
{
    Insert({"a"}, "t");
    AnswerLosses(true);
    Run("ALTER TABLE t ADD PRIMARY KEY (Host)");
    EXPECT_EQ(FLosses, (std::vector<std::pair<TDataLossCause, std::string>>{{TDataLossCause::dlKeyViolation, "Primary"}}));
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.dbk", "t.ibk", "t.idx"}));
    EXPECT_EQ(Rows("Host", "t"), (Strings{"12#3", "a#1", "bb#2"}));
    EXPECT_EQ(Check("t").first, 0) << Check("t").second;
    std::filesystem::copy_file(FFolder.File("t.dbk"), FFolder.File("old.dat"));
    std::filesystem::copy_file(FFolder.File("t.ibk"), FFolder.File("old.idx"));
    EXPECT_EQ(Rows("Host", "old"), (Strings{"a#1", "bb#2", "12#3", "a#4"}));
}

TEST_F(AlterTableTest, AbandonedOrFailedIndexRebuildKeepsTheTable)
{
    Insert({"a"}, "t");
    AnswerLosses(false);
    EXPECT_EQ(RunError("ALTER TABLE t ADD PRIMARY KEY (Host)"), CAIRN_SQLEXEC);
    EXPECT_EQ(FLosses.size(), 1u);
    // Something in the way of the index backup, found after every record
    // was indexed.
    std::filesystem::create_directories(FFolder.File("t.ibk/in-the-way"));
    EXPECT_NE(RunError("ALTER TABLE t ADD PRIMARY KEY (Id DESC)"), 0);
    std::filesystem::remove_all(FFolder.File("t.ibk"));
    EXPECT_EQ(Files(), (Strings{"t.dat", "t.idx"}));
    EXPECT_EQ(Rows("Host", "t"), (Strings{"a#1", "bb#2", "12#3", "a#4"}));
    EXPECT_EQ(Check("t").first, 0) << Check("t").second;
}

// BLOB values follow their records into the rebuilt table's BLOB file; a
// BLOB column turned into another type loses them, each one reported.
TEST_F(AlterTableTest, BlobValuesAreCarriedOver)
{
    Run("CREATE TABLE b (Host VARCHAR(20), Note BLOB, Memo MEMO COMPRESS 6)");
    const std::vector<std::string> notes = {"", std::string(5000, 'x') + "end", "short"};
    {
        auto cursor = Open("b");
        for (const std::string& note : notes) {
            std::vector<std::uint8_t> row(cursor->RecordSize());
            cursor->InitRecord(row);
            const std::vector<std::uint8_t> value(note.begin(), note.end());
            for (const std::uint16_t field : {2, 3})
                cursor->PutBlob(cursor->OpenBlob(row, field, TBlobOpenMode::ReadWrite), value);
            cursor->AppendRecord(row);
        }
    }
    const auto blobs = [this](std::uint16_t Field) {
        auto cursor = Open("b");
        std::vector<std::string> values;
        std::vector<std::uint8_t> row(cursor->RecordSize());
        cursor->SetToBegin();
        while (cursor->GetNextRecord(row) == ReadOK) {
            const std::vector<std::uint8_t> value = cursor->ReadBlob(row, Field);
            values.emplace_back(value.begin(), value.end());
        }
        return values;
    };
    Run("ALTER TABLE b ADD x INTEGER AT 1");
    EXPECT_EQ(Files(), (Strings{"b.bbk", "b.blb", "b.dat", "b.dbk", "b.ibk", "b.idx", "t.dat", "t.idx"}));
    EXPECT_EQ(blobs(3), notes);
    EXPECT_EQ(blobs(4), notes);
    EXPECT_EQ(Check("b").first, 0) << Check("b").second;
    AnswerLosses(true);
    Run("ALTER TABLE b REDEFINE Note VARCHAR(10)");
    EXPECT_EQ(FLosses, (std::vector<std::pair<TDataLossCause, std::string>>{
                           {TDataLossCause::dlFieldConversion, "Note"}, {TDataLossCause::dlFieldConversion, "Note"}}));
    EXPECT_EQ(Rows("Note", "b"), (Strings{"<null>#1", "<null>#2", "<null>#3"}));
    EXPECT_EQ(blobs(4), notes);
    EXPECT_EQ(Check("b").first, 0) << Check("b").second;
}

}  // namespace
}  // namespace cairn::test
