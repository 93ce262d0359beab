// The log table as the window and the terminal use it, on real files: the
// start-up open and its prompt, the row of each outcome through the
// controller, and what a failed row or command leaves behind.
#include "ControllerFakes.h"
#include "LogTableFiles.h"

#include "app/core/LogDatabase.h"
#include "app/core/LogTableScripts.h"
#include "app/core/MonitorController.h"
#include "app/core/OutcomeText.h"
#include "db/engine/core/CairnEngineError.h"
#include "db/engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace harrowmark::app::test {
namespace {

using icmp::TReplyStatusTypes;

// Runs the log table against real files in a temporary folder, partly by direct calls on
// TLogDatabase and partly through a started controller whose window, echo client, timer and locale
// are fakes. A test first decides whether the table's files exist, then opens the database, and
// where it needs outcomes it attaches the database to the controller and fires the timer once for
// each. Results are read from the recorded dialogs, the fake window's memos, and the rows on disk.
// Controller and database meet only through SetLogTable, so a test can swap in another database or
// none.
class LogDatabase : public ::testing::Test {
protected:
    void CreateTable(bool WithStatus = true, bool HostRequired = false)
    {
        CreateLogTable(Folder.Path(), WithStatus, HostRequired);
    }

    // The controller is started here with no log table attached and no files made, so a test that
    // calls neither CreateTable nor SetLogTable has neither.
    void SetUp() override
    {
        Window.Checked[TCheckBox::UpdateDB] = true;
        Controller.Button_StartClick();
    }

    // The outcome has to be in the client's script before the timer fires, because the effects of
    // that tick are checked as soon as this returns.
    void Tick(const icmp::TReplyStatus& Status)
    {
        Client.Script.push_back({Status, {}, {}});
        Timer.Fire();
    }

    // Reads through a second table component of its own, not through Database, so a row counts
    // only once another opener of the files can see it.
    std::vector<std::vector<std::string>> Rows() { return LogRows(Folder.Path()); }

    // Members are built in this order and destroyed in reverse. Database takes Dialogs and the
    // folder's path, so both come before it; Controller comes last and is gone before the fakes
    // and the database it was given.
    cairn::testing::TTempFolder Folder;
    // Built with the default answer, No, so a question asked in this fixture is declined.
    TRecordingDialogs Dialogs;
    TLogDatabase Database{Dialogs, Folder.Path()};
    TFakeWindow Window;
    TFakeEchoClient Client;
    TFakeTimer Timer;
    TFakeLocale Locale;
    TMonitorController Controller{{Window, Client, Timer, Locale}};
};

TEST_F(LogDatabase, AnExistingTableOpensWithoutAskingAndLogsEveryOutcome)
{
    CreateTable();
    Database.OpenAtStart();
    EXPECT_TRUE(Database.IsOpen());
    EXPECT_TRUE(Dialogs.Questions.empty());

    Controller.SetLogTable(&Database);
    Tick(Reply(TReplyStatusTypes::rsEcho, 23, 32, "192.0.2.7", "198.51.100.4"));
    Tick(Reply(TReplyStatusTypes::rsTimeOut, 4000, 0, "0.0.0.0", "0.0.0.0"));
    Tick(Reply(TReplyStatusTypes::rsErrorUnreachable, 3, 0, "192.0.2.1", "198.51.100.4"));
    EXPECT_TRUE(Window.ErrorMemo.empty());
    // Columns follow LogRows: Id, Host, Status, from, to, time, bytes. Host stays the pinged
    // address even where another address replied, as in the third row, and that row's status reads
    // back as ten characters.
    const std::vector<std::vector<std::string>> Expected = {
        {"1", "192.0.2.7", "Echo", "192.0.2.7", "198.51.100.4", "23", "32"},
        {"2", "192.0.2.7", "TimeOut", "0.0.0.0", "0.0.0.0", "4000", "0"},
        {"3", "192.0.2.7", "Unreachabl", "192.0.2.1", "198.51.100.4", "3", "0"}};
    EXPECT_EQ(Rows(), Expected);
}

TEST_F(LogDatabase, MissingFilesAskAndNoLeavesTheTableClosed)
{
    Database.OpenAtStart();
    // The folder's path ends in a slash, which the question leaves out.
    std::string Shown = Folder.Path();
    Shown.pop_back();
    EXPECT_EQ(Dialogs.Questions,
              std::vector<std::string>{"Harrowmark database not found!\r\nCreate empty database in\r\n" + Shown +
                                       " now?"});
    EXPECT_FALSE(Database.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Folder.File("harrowmark.dat")));

    // Outcomes still reach the captions and the memo; the row's error goes
    // to the error memo.
    Controller.SetLogTable(&Database);
    Tick(Reply(TReplyStatusTypes::rsEcho, 23));
    EXPECT_EQ(Window.WindowCaption, "Harrowmark : 192.0.2.7 (Echo 23ms)");
    EXPECT_EQ(Window.LogMemo.size(), 1u);
    EXPECT_EQ(Window.ErrorMemo, std::vector<std::string>{cairn::SDataSetClosed});
}

// The question names the folder the table would be made in, the operator's
// home as "~".
TEST(NotFoundQuestion, NamesTheFolderTheTableWouldBeMadeIn)
{
    // The home folder must match as a whole path part: /home/op/ is no prefix of
    // /home/operator/logs/, so that one is shown in full. An empty home shortens nothing, and the
    // root keeps its only slash.
    const struct {
        const char* Folder;
        const char* Home;
        const char* Shown;
    } Cases[] = {
        {"/home/op/.local/share/harrowmark/", "/home/op/", "~/.local/share/harrowmark"},
        {"/home/operator/logs/", "/home/op/", "/home/operator/logs"},
        {"/srv/pings/", "", "/srv/pings"},
        {"/", "/home/op/", "/"},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(NotFoundQuestion(Case.Folder, Case.Home),
                  std::string("Harrowmark database not found!\r\nCreate empty database in\r\n") + Case.Shown + " now?");
    }
}

TEST_F(LogDatabase, AnyOtherErrorAtStartIsShownAsItIsAndNothingIsAsked)
{
    CreateTable();
    // In use by another component that holds it exclusively.
    cairn::TCairnTable Holder;
    Holder.SetDatabaseName(Folder.Path());
    Holder.SetTableName(LogTableName);
    Holder.SetExclusive(true);
    Holder.Open();
    try {
        Database.OpenAtStart();
        // Records the failure without leaving the test, so the checks after the catch still run.
        ADD_FAILURE() << "opened";
    } catch (const cairn::ECairnEngineError& Error) {
        EXPECT_EQ(Error.ErrorCode(), cairn::CAIRN_OSEACCES);
    }
    EXPECT_TRUE(Dialogs.Questions.empty());
    EXPECT_FALSE(Database.IsOpen());
}

// Damage the data file's header, or write garbage over the folder's lock file.
void DamageDataHeader(const std::string& Folder)
{
    std::vector<std::uint8_t> Data = cairn::testing::ReadWholeFile(Folder + "harrowmark.dat");
    // XOR with a non-zero value changes each of the 64 bytes, 0x00 to 0x5A for example, while the
    // file keeps its length.
    for (std::size_t I = 0; I < 64; ++I) Data[I] ^= 0x5A;
    cairn::testing::WriteWholeFile(Folder + "harrowmark.dat", Data);
}

void DamageLockFile(const std::string& Folder)
{
    cairn::testing::WriteWholeFile(Folder + "cairn.lck", {'g', 'a', 'r', 'b', 'a', 'g', 'e'});
}

TEST_F(LogDatabase, ADamagedTableIsSaidSoWithTheWayOutOnEveryOutcomeAndNothingIsAsked)
{
    // Each kind of damage gets a fresh folder and database, so the second is not met on top of the
    // first.
    for (const auto Damage : {&DamageDataHeader, &DamageLockFile}) {
        cairn::testing::TTempFolder Here;
        TLogDatabase Damaged(Dialogs, Here.Path());
        CreateLogTable(Here.Path());
        cairn::DefaultSession().FreeUnusedTemporary(Here.Path());
        Damage(Here.Path());
        // Taken after the damage and before the open, so the later comparison covers both the
        // refused open and the refused row.
        const std::vector<std::uint8_t> Before = cairn::testing::ReadWholeFile(Here.File("harrowmark.dat"));
        std::string What, Hint;
        try {
            Damaged.OpenAtStart();
        } catch (const ETableDamaged& Error) {
            What = Error.what();
            Hint = Error.Hint();
        }
        // A search limited to position 0 makes this a prefix check; the engine's error number and
        // text after it are left open.
        EXPECT_EQ(What.rfind("The log table " + Here.File("harrowmark") + " is damaged: Cairn Engine Error # ", 0), 0u)
            << What;
        EXPECT_NE(Hint.find("cairn-check --repair " + Here.File("harrowmark")), std::string::npos) << Hint;
        EXPECT_TRUE(Dialogs.Questions.empty());
        EXPECT_FALSE(Damaged.IsOpen());
        // Every outcome's row is refused with the same texts, and the files
        // stay as they were for the repair.
        Window.ErrorMemo.clear();
        Controller.SetLogTable(&Damaged);
        Tick(Reply(TReplyStatusTypes::rsEcho, 23));
        EXPECT_EQ(Window.ErrorMemo, (std::vector<std::string>{ErrorMemoText(What), Hint}));
        EXPECT_EQ(cairn::testing::ReadWholeFile(Here.File("harrowmark.dat")), Before);
        // Damaged dies at the end of this pass while the controller lives on, so it must be
        // detached or the controller would keep a dangling pointer.
        Controller.SetLogTable(nullptr);
    }
}

TEST_F(LogDatabase, AFailedRowIsCancelledSoTheNextOneIsLogged)
{
    CreateTable(true, /*HostRequired=*/true);
    Database.OpenAtStart();
    TLogRow Row{"", "Echo", "192.0.2.7", "198.51.100.4", 23, 32};
    try {
        Database.AppendRow(Row);
        FAIL() << "a row without its required host was posted";
    } catch (const std::exception& Error) {
        EXPECT_STREQ(Error.what(), "Field 'Host' must have a value");
    }
    // Back in browse state, the table holds no half-made row that the next append would run into.
    EXPECT_EQ(Database.Table().State(), cairn::TDataSetState::dsBrowse);
    Row.Host = "192.0.2.7";
    Database.AppendRow(Row);
    // The good row has Id 1, so the cancelled one used up no number.
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                          {"1", "192.0.2.7", "Echo", "192.0.2.7", "198.51.100.4", "23", "32"}}));
}

TEST_F(LogDatabase, ARowWaitsForTheCloseOfTheTableAndGoesNowhereAfterIt)
{
    CreateTable();
    Database.OpenAtStart();
    Database.Close();
    EXPECT_FALSE(Database.IsOpen());
    EXPECT_THROW(Database.AppendRow({"h", "Echo", "", "", 1, 1}), std::exception);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(LogDatabase, AFailedCommandStillReopensTheTableAndTakesTheBusyCursorDown)
{
    CreateTable();
    Database.OpenAtStart();
    // The export file cannot be written where a folder of its name stands.
    const auto Blocker = std::filesystem::current_path() / ExportFileName;
    // The child folder keeps the blocker from being empty, so a plain remove could not clear it
    // out of the way either.
    std::filesystem::create_directories(Blocker / "keep");
    EXPECT_ANY_THROW(Database.Export());
    std::filesystem::remove_all(Blocker);
    // Exactly one change each way: the cursor is taken down although the export threw.
    EXPECT_EQ(Dialogs.BusyChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Database.IsOpen());
    EXPECT_TRUE(Dialogs.Messages.empty()) << "no success message after a failure";
    Database.AppendRow({"192.0.2.7", "Echo", "192.0.2.7", "198.51.100.4", 23, 32});
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(LogDatabase, ExportWritesTheTableIntoTheWorkingFolderAndSaysSo)
{
    CreateTable();
    Database.OpenAtStart();
    Database.AppendRow({"192.0.2.7", "Echo", "192.0.2.7", "198.51.100.4", 23, 32});
    Database.AppendRow({"192.0.2.7", "Timeout", "", "", 0, 0});
    // The working folder is not the table's: the file lands in the former.
    cairn::testing::TTempFolder Working;
    const auto Previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before Working is deleted.
    std::filesystem::current_path(Working.Path());
    Database.Export();
    std::filesystem::current_path(Previous);
    EXPECT_EQ(Dialogs.Messages, std::vector<std::string>{ExportedMessage});
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Folder.Path()) / ExportFileName));
    const std::vector<std::uint8_t> Bytes = cairn::testing::ReadWholeFile(Working.File(ExportFileName));
    const std::string Text(Bytes.begin(), Bytes.end());
    const std::string Header = Text.substr(0, Text.find("\r\n"));
    EXPECT_EQ(Header.rfind("Id,Timestamp,Host,", 0), 0u) << Header;
    EXPECT_NE(Header.find("Status"), std::string::npos) << Header;
    EXPECT_NE(Header.find("ToIPAddress"), std::string::npos) << Header;
    // Three line ends: the header and two rows, each closed by its own.
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 3) << Text;
    // The first row follows the header at once, its Id unquoted, while the text values checked
    // below stand in quotes.
    EXPECT_NE(Text.find("\r\n1,"), std::string::npos) << Text;
    EXPECT_NE(Text.find("\"198.51.100.4\""), std::string::npos) << Text;
    EXPECT_NE(Text.find("\"Timeout\""), std::string::npos) << Text;
    EXPECT_TRUE(Database.IsOpen());
}

}  // namespace
}  // namespace harrowmark::app::test
