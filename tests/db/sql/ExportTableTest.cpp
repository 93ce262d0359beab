// EXPORT TABLE run as a statement: its clauses reach the export, rows
// affected and progress come back, and a failing export leaves the table.

#include "TableStatementSupport.h"

namespace cairn::test {
namespace {

// Runs EXPORT TABLE end to end against a table filled with two records before each test. Export
// puts the clauses under test behind a fixed path to out.csv, Run hands back the rows affected,
// and ReadText returns the file byte for byte so that line ends and quoting can be compared
// exactly.
std::string ReadText(const std::string& Path)
{
    const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(Path);
    return {bytes.begin(), bytes.end()};
}

class ExportTableStatement : public TableStatementTest {
protected:
    void SetUp() override
    {
        TableStatementTest::SetUp();
        Run(CreateScript);
        Run(AlterScript);
        Insert({"a", "say \"b\""});
    }

    std::string Export(const std::string& Clauses, const std::string& Table = "harrowmark")
    {
        return "EXPORT TABLE " + Table + " TO \"" + FFolder.File("out.csv") + "\" " + Clauses;
    }
};

TEST_F(ExportTableStatement, ClausesReachTheFileAndRowsAffectedCountRecords)
{
    // The statements in SetUp share this fixture, so the list is emptied first. Two records then
    // give 50 and 100.
    FProgress.clear();
    EXPECT_EQ(Run(Export("DELIMITER ';' WITH HEADERS COLUMNS (Host, Id)")), std::vector<std::uint32_t>{2});
    EXPECT_EQ(ReadText(FFolder.File("out.csv")), "Host;Id\r\n\"a\";1\r\n\"say \"\"b\"\"\";2\r\n");
    EXPECT_EQ(FProgress, (std::vector<int>{50, 100}));

    EXPECT_EQ(Run(Export("")), std::vector<std::uint32_t>{2});
    const std::string all = ReadText(FFolder.File("out.csv"));
    EXPECT_EQ(all.substr(0, 2), "1,");
    // Fields without a value leave nothing between their commas, not even quotes.
    EXPECT_NE(all.find(",\"a\",,,,,\r\n2,"), std::string::npos) << all;
}

TEST_F(ExportTableStatement, MissingTablesAndTheTableOwnFilesWriteNothing)
{
    // IF EXISTS travels in the table argument because it stands before the name.
    EXPECT_EQ(Run(Export("", "IF EXISTS nothere")), std::vector<std::uint32_t>{0});
    EXPECT_EQ(RunError(Export("", "nothere")), CAIRN_OSENOENT);
    EXPECT_EQ(RunError(Export("COLUMNS (Nope)")), CAIRN_OUTOFRANGE);
    EXPECT_FALSE(Exists("out.csv"));
    EXPECT_EQ(RunError("EXPORT TABLE harrowmark TO \"" + FFolder.File("harrowmark.dat") + "\""), CAIRN_OSEACCES);
    // The refused target was the table's own data file, so its rows are read again.
    EXPECT_EQ(Rows("Host"), (std::vector<std::string>{"a#1", "say \"b\"#2"}));
    EXPECT_EQ(Check().first, 0) << Check().second;
}

}  // namespace
}  // namespace cairn::test
