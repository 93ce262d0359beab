// CREATE, ALTER and EMPTY TABLE at their limits and on their errors: each
// failing statement leaves the folder as it was.

#include "TableStatementSupport.h"

#include <fstream>

namespace cairn::test {
namespace {

using Strings = std::vector<std::string>;

// Builds a CREATE TABLE with Count columns named from c1 on, with no comma after the last.
// ManyColumns(2) gives "CREATE TABLE t (c1 INTEGER, c2 INTEGER)".
std::string ManyColumns(int Count)
{
    std::string script = "CREATE TABLE t (";
    for (int i = 1; i <= Count; ++i) script += "c" + std::to_string(i) + " INTEGER" + (i < Count ? ", " : "");
    return script + ")";
}

// Script is a std::string because some scripts are put together at run time, from Long60 or by
// ManyColumns.
struct TCreateCase {
    const char* Name;
    std::string Script;
    std::uint16_t Code;  // 0: created
};

class CreateTableCases : public TableStatementTest, public ::testing::WithParamInterface<TCreateCase> {};

TEST_P(CreateTableCases, CreateOrRefuseLeavingNothing)
{
    const TCreateCase& c = GetParam();
    EXPECT_EQ(RunError(c.Script), c.Code);
    // The whole file list is compared, so a refused statement may not leave even one of the two
    // files behind. Accepted scripts must name their table t. The parentheses around the
    // conditional keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Files(), (c.Code == 0 ? Strings{"t.dat", "t.idx"} : Strings{}));
    if (c.Code == 0) {
        EXPECT_EQ(Check("t").first, 0);
    }
}

// Sixty characters is as much of a column name as counts. Two names made of this and one further
// letter are therefore the same column, while a table name of 61 is refused.
const std::string Long60(60, 'n');

// Limits come in pairs where possible: 1024 columns pass and 1025 fail, with the code that no
// columns give too. 32768 is one above the largest SMALLINT. For the key, 3 * 513 = 1539 bytes do
// not fit a page of 1024 but do fit one of 2048. In LongNameKeyList the key is written with a "b"
// and still finds the column ending in "a", as both are cut to the same name. The lambda turns
// Name into the test's name, so names must be unique and without blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Limits, CreateTableCases,
    ::testing::Values(
        TCreateCase{"VarcharDefault", "CREATE TABLE t (a VARCHAR(10) DEFAULT 'abc')", 0},
        TCreateCase{"IntegerDefaultText", "CREATE TABLE t (a INTEGER DEFAULT 'abc')", 10006},
        TCreateCase{"TimestampDefaultNow", "CREATE TABLE t (a TIMESTAMP DEFAULT CURRENT_TIMESTAMP)", 0},
        TCreateCase{"SmallIntOutOfRange", "CREATE TABLE t (a SMALLINT DEFAULT '32768')", 10006},
        TCreateCase{"Columns1024", ManyColumns(1024), 0},
        TCreateCase{"Columns1025", ManyColumns(1025), 9492},
        TCreateCase{"NoColumns", "CREATE TABLE t ()", 9492},
        TCreateCase{"PageSizeRoundedUp", "CREATE TABLE t (a INTEGER INDEX PAGE SIZE 1020)", 0},
        TCreateCase{"PageSizeTooLarge", "CREATE TABLE t (a INTEGER INDEX PAGE SIZE 16385)", 9487},
        TCreateCase{"BlobBlockTooSmall", "CREATE TABLE t (a INTEGER BLOB BLOCK SIZE 56)", 9498},
        TCreateCase{"NamesAlikeIn60", "CREATE TABLE t (\"" + Long60 + "a\" INTEGER, \"" + Long60 + "b\" INTEGER)", 10038},
        // A column name is cut to 60 wherever a statement names it, its own
        // UNIQUE or PRIMARY KEY and a key list among them.
        TCreateCase{"LongNameUnique", "CREATE TABLE t (\"" + Long60 + "a\" VARCHAR(10) UNIQUE)", 0},
        TCreateCase{"LongNamePrimaryKey", "CREATE TABLE t (\"" + Long60 + "a\" INTEGER PRIMARY KEY)", 0},
        TCreateCase{"LongNameKeyList", "CREATE TABLE t (\"" + Long60 + "a\" INTEGER, PRIMARY KEY (\"" + Long60 + "b\"))", 0},
        TCreateCase{"RecordIDColumn", "CREATE TABLE t (\"RecordID\" INTEGER)", 10038},
        TCreateCase{"UnknownKeyColumn", "CREATE TABLE t (a INTEGER, PRIMARY KEY (b))", 11949},
        // 512 + 1 bytes cannot be held three times by a 1024-byte page.
        TCreateCase{"KeyTooLargeForPage", "CREATE TABLE t (a VARCHAR(512), PRIMARY KEY (a) INDEX PAGE SIZE 1024)", 10026},
        TCreateCase{"KeyFitsLargerPage", "CREATE TABLE t (a VARCHAR(512), PRIMARY KEY (a) INDEX PAGE SIZE 2048)", 0},
        TCreateCase{"BlobKey", "CREATE TABLE t (a BLOB, PRIMARY KEY (a))", 12292},
        TCreateCase{"TableName61", "CREATE TABLE \"" + Long60 + "x\" (a INTEGER)", 11013}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TableStatementTest, CreateOverAnExistingTable)
{
    Run("CREATE TABLE t (a INTEGER)");
    EXPECT_EQ(RunError("CREATE TABLE t (b INTEGER)"), CAIRN_TABLEEXISTS);
    EXPECT_EQ(Run("CREATE TABLE IF NOT EXISTS t (b INTEGER, c INTEGER)"), std::vector<std::uint32_t>{0});
    // Still the first table's column: IF NOT EXISTS turns the error into zero rows and does not
    // apply the new definition.
    EXPECT_EQ(Columns("t"), Strings{"a"});
}

TEST_F(TableStatementTest, PrimaryKeyOnRecordIDIsTheAutomaticIndex)
{
    Run("CREATE TABLE a (x INTEGER); CREATE TABLE b (x INTEGER, PRIMARY KEY (\"RecordID\"))");
    // Table a declares no primary key at all, so its first index is the automatic one, and b's
    // explicit key must be equal to it.
    EXPECT_EQ(Open("a")->DataTable()->IndexFile().GetIndexDefinition(0),
              Open("b")->DataTable()->IndexFile().GetIndexDefinition(0));
    EXPECT_TRUE(Open("b")->DataTable()->IndexFile().AutoPrimaryIndex());
}

TEST_F(TableStatementTest, PathsAndDataExtensionNameTheTable)
{
    std::filesystem::create_directory(FFolder.File("sub"));
    // The extension is recognised in upper case too, and is not made part of the table's name; the
    // files are still written with lower-case extensions.
    Run("CREATE TABLE \"" + FFolder.File("sub") + "/t.DAT\" (a INTEGER)");
    EXPECT_TRUE(Exists("sub/t.dat"));
    EXPECT_TRUE(Exists("sub/t.idx"));
    Run("CREATE TABLE \"u.dat\" (a INTEGER)");
    EXPECT_TRUE(Exists("u.dat"));
}

TEST_F(TableStatementTest, EmptyTableCountsRowsAndResetsCounters)
{
    Run("CREATE TABLE t (Id AUTOINC, Host VARCHAR(20))");
    Insert(Strings(42, "h"), "t");
    EXPECT_EQ(Run("EMPTY TABLE t"), std::vector<std::uint32_t>{42});
    // The inner parentheses are needed for the macro, as the braces and the template arguments
    // hold commas.
    EXPECT_EQ(Counters("t"), (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(std::filesystem::file_size(FFolder.File("t.idx")), 25088u);
    Insert({"first"}, "t");
    // The automatic number starts again at 1; without the reset the new row would have got 43.
    EXPECT_EQ(Rows("Id", "t"), Strings{"1#1"});
    EXPECT_EQ(Check("t").first, 0);
    EXPECT_EQ(Run("EMPTY TABLE IF EXISTS missing"), std::vector<std::uint32_t>{0});
    EXPECT_EQ(RunError("EMPTY TABLE missing"), CAIRN_OSENOENT);
}

// A name that agrees with another table's in its first 60 characters names
// no table, never that one.
TEST_F(TableStatementTest, LongNamesNeverStandForAnotherTable)
{
    Run("CREATE TABLE \"" + Long60 + "\" (Host VARCHAR(20))");
    Insert({"kept"}, Long60);
    // Table names are not cut as column names are. If they were, this name of 62 characters would
    // reach the table above and empty it, which the row read at the end would reveal.
    EXPECT_EQ(RunError("EMPTY TABLE \"" + Long60 + "zz\""), CAIRN_OSENOENT);
    EXPECT_EQ(Run("EMPTY TABLE IF EXISTS \"" + Long60 + "zz\""), std::vector<std::uint32_t>{0});
    EXPECT_EQ(Run("ALTER TABLE IF EXISTS \"" + Long60 + "zz\" ADD x INTEGER"), std::vector<std::uint32_t>{0});
    EXPECT_EQ(Rows("Host", Long60), Strings{"kept#1"});
}

TEST_F(TableStatementTest, EmptyNeedsTheTableToItself)
{
    Run("CREATE TABLE t (Host VARCHAR(20))");
    Insert({"a"}, "t");
    // Held in a variable so that the table stays open while EMPTY TABLE runs; a temporary would be
    // gone before that.
    auto reader = Open("t");
    EXPECT_EQ(RunError("EMPTY TABLE t"), CAIRN_OSEACCES);
    reader.reset();
    EXPECT_EQ(Rows("Host", "t"), Strings{"a#1"});
}

TEST_F(TableStatementTest, ExecutionTimeIsMeasured)
{
    // Uses the statement directly, as the time is read from the object after it has run. Preparing
    // has to come before executing.
    TQueryStatement statement(*FDirectory);
    statement.PrepareStatement("CREATE TABLE t (a INTEGER)", 1, 1);
    EXPECT_EQ(statement.FTableName, "t");
    statement.ExecuteStatement();
    EXPECT_GE(statement.FExecutionTime, 0.0);
    // A loose bound, meant to catch a wrong unit or an unset start time without failing on a slow
    // machine.
    EXPECT_LT(statement.FExecutionTime, 60.0);
}

// cairn-sql runs a script statement by statement: a failing statement stops
// it with the error's position in the script, after the ones before it ran.
TEST_F(TableStatementTest, AlterAddsALongNamedUniqueColumn)
{
    Run("CREATE TABLE a1 (a INTEGER)");
    // The name has 61 characters, so UNIQUE must look for the column under its cut name. RunError
    // gives 0 when there was no error.
    EXPECT_EQ(RunError("ALTER TABLE a1 ADD \"" + Long60 + "d\" INTEGER UNIQUE"), 0);
    EXPECT_EQ(Check("a1").first, 0);
}

// The conversion error of a number is no engine error, yet says where the number is.
TEST_F(TableStatementTest, SqlToolPlacesAConversionError)
{
    const std::string script = FFolder.File("script.sql");
    std::ofstream(script) << "CREATE TABLE t (a INTEGER);\nCREATE TABLE u (a CHAR(2)\n  INDEX PAGE SIZE 10299999999);\n";
    const auto [status, output] = RunTool(std::string(CAIRN_SQL_PATH) + " '" + FFolder.Path() + "' '" + script + "' 2>&1");
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("'10299999999' is not a valid integer value at line 3, column 19"), std::string::npos)
        << output;
    EXPECT_FALSE(Exists("u.dat"));
}

TEST_F(TableStatementTest, SqlToolStopsAtTheFirstError)
{
    const std::string script = FFolder.File("script.sql");
    std::ofstream(script) << "CREATE TABLE t (a INTEGER);\nEMPTY TABLE t;\nCREATE TABLE u (\n  a INTEGER,\n  b WRONG);\n"
                             "CREATE TABLE v (a INTEGER);\n";
    const auto [status, output] = RunTool(std::string(CAIRN_SQL_PATH) + " '" + FFolder.Path() + "' '" + script + "'");
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("CREATE TABLE: 0 rows affected\nEMPTY TABLE: 0 rows affected\n"), std::string::npos) << output;
    EXPECT_NE(output.find("at line 5, column 5"), std::string::npos) << output;
    EXPECT_TRUE(Exists("t.dat"));
    EXPECT_FALSE(Exists("u.dat"));
    EXPECT_FALSE(Exists("v.dat"));
    // Without arguments the status is 2, which a caller can tell from the 1 of a failed script.
    EXPECT_EQ(RunTool(std::string(CAIRN_SQL_PATH) + " 2>&1").first, 2);
}

// Two ';' in a row (or blanks and comments between them) end nothing: every
// statement runs, and exit status 0 says so.
TEST_F(TableStatementTest, SqlToolPassesOverEmptyStatements)
{
    const std::string script = FFolder.File("script.sql");
    // Covers a ';' at the very start, two in a row, and blanks and a comment between two. The last
    // statement has no ';' and must still run at the end of the file.
    std::ofstream(script) << ";CREATE TABLE d (a INTEGER);;CREATE TABLE e (a INTEGER);\n ; -- none\n"
                             ";CREATE TABLE f (a INTEGER)";
    const auto [status, output] = RunTool(std::string(CAIRN_SQL_PATH) + " '" + FFolder.Path() + "' '" + script + "'");
    EXPECT_EQ(status, 0) << output;
    // The output is compared whole, so an empty statement may not print a line of its own.
    EXPECT_EQ(output, "CREATE TABLE: 0 rows affected\nCREATE TABLE: 0 rows affected\nCREATE TABLE: 0 rows affected\n");
    for (const char* table : {"d.dat", "e.dat", "f.dat"}) EXPECT_TRUE(Exists(table)) << table;
}

}  // namespace
}  // namespace cairn::test
