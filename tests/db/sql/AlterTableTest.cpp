// ALTER TABLE on tables with rows: what each kind of change does to the
// rows, the files and the counters, and what a refused or abandoned one
// leaves (nothing).

#include "TableStatementSupport.h"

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
    Run("ALTER TABLE t DROP Rtt");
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
// reported and become null.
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

}  // namespace
}  // namespace cairn::test
