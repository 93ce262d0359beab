// The log table's two commands and the first start's creation, through the
// SQL scripts they run, on real files.
#include "ControllerFakes.h"
#include "LogTableFiles.h"

#include "app/core/LogDatabase.h"
#include "app/core/LogTableScripts.h"
#include "db/engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace harrowmark::app::test {
namespace {

// Each test gets a new folder and a closed log table. Database is declared last because it is
// built from Dialogs and the folder's path; it is therefore destroyed before them.
class LogCommands : public ::testing::Test {
protected:
    std::vector<std::string> FieldNames()
    {
        std::vector<std::string> Names;
        for (const auto& Field : Database.Table().Fields()) Names.push_back(Field->FieldName());
        return Names;
    }
    void Log(const std::string& Host) { Database.AppendRow({Host, "Echo", "192.0.2.7", "198.51.100.4", 23, 32}); }

    // Compared in order, so a moved column fails as well; Status and ToIPAddress, which the older
    // layout lacks, are expected among the eight.
    const std::vector<std::string> EightColumns = {"Id", "Timestamp", "Host", "FromIpAddress", "MsRoundTripTime",
                                                   "BytesReceived", "Status", "ToIPAddress"};
    cairn::testing::TTempFolder Folder;
    TRecordingDialogs Dialogs{true};
    TLogDatabase Database{Dialogs, Folder.Path()};
};

// The folder starts without a table, so OpenAtStart has to ask once, and the dialogs built with
// true let the creation go ahead.
TEST_F(LogCommands, YesAtTheFirstStartCreatesTheEightColumnTableAndOpensIt)
{
    Database.OpenAtStart();
    EXPECT_EQ(Dialogs.Questions.size(), 1u);
    // An ASSERT, because the lines after it use the open table.
    ASSERT_TRUE(Database.IsOpen());
    EXPECT_EQ(FieldNames(), EightColumns);
    EXPECT_EQ(Database.Table().FieldByName("Host").Size(), 30);
    EXPECT_EQ(Database.Table().FieldByName("Status").Size(), 10);
    EXPECT_TRUE(std::filesystem::exists(Folder.File("harrowmark.dat")));
    EXPECT_TRUE(std::filesystem::exists(Folder.File("harrowmark.idx")));
    Log("a");
    Log("b");
    EXPECT_EQ(LogRows(Folder.Path(), {"Id", "Host"}),
              (std::vector<std::vector<std::string>>{{"1", "a"}, {"2", "b"}}));
}

// Two rows are logged first, so that the Id 1 of the row logged afterwards shows the numbering
// starting again instead of going on at 3.
TEST_F(LogCommands, CreateOrEmptyEmptiesATableWithRowsAndNumberingStartsAgain)
{
    CreateLogTable(Folder.Path());
    Database.OpenAtStart();
    Log("a");
    Log("b");
    Database.CreateOrEmpty();
    // The busy state went on once and was taken back once.
    EXPECT_EQ(Dialogs.BusyChanges, (std::vector<bool>{true, false}));
    ASSERT_TRUE(Database.IsOpen());
    EXPECT_TRUE(LogRows(Folder.Path()).empty());
    Log("c");
    EXPECT_EQ(LogRows(Folder.Path(), {"Id", "Host"}), (std::vector<std::vector<std::string>>{{"1", "c"}}));
}

// Starts from a table without the two later columns and with one row in it, to show that the
// command brings the full layout and that the old row is gone.
TEST_F(LogCommands, CreateOrEmptyGivesTheOlderLayoutItsTwoLaterColumns)
{
    CreateLogTable(Folder.Path(), /*WithStatus=*/false);
    {
        // The inner block ends this table object before Database opens the same files.
        cairn::TCairnTable Old;
        Old.SetDatabaseName(Folder.Path());
        Old.SetTableName("harrowmark");
        Old.Open();
        Old.Insert();
        Old.FieldByName("Host").SetAsString("old");
        Old.Post();
    }
    Database.OpenAtStart();
    Database.CreateOrEmpty();
    ASSERT_TRUE(Database.IsOpen());
    EXPECT_EQ(FieldNames(), EightColumns);
    EXPECT_TRUE(LogRows(Folder.Path()).empty());
    Log("new");
    // Reading the two new columns back shows that they take values and do not merely exist.
    EXPECT_EQ(LogRows(Folder.Path(), {"Id", "Host", "Status", "ToIPAddress"}),
              (std::vector<std::vector<std::string>>{{"1", "new", "Echo", "198.51.100.4"}}));
}

}  // namespace
}  // namespace harrowmark::app::test
