// The window's log table on real files, offscreen: the start-up prompt when
// the table's files are missing, answered by a click, rows logged from the
// window's outcomes into an existing table, and the export command clicked
// on its ribbon page.

#include "app/ControllerFakes.h"
#include "app/gui/EventRounds.h"
#include "app/LogTableFiles.h"
#include "app/gui/ModalAnswers.h"

#include "app/core/LogTableScripts.h"
#include "app/gui/ErrorReporter.h"
#include "app/gui/Main.h"
#include "app/gui/NumberBox.h"
#include "db/engine/file/FileTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace harrowmark::app::test {
namespace {

using icmp::TReplyStatusTypes;

// Opens the real main window over a temporary folder, with a fake echo client whose outcomes the
// test writes in advance. Timer ticks are called by hand, so no test waits for an interval, and
// errors reported on the way are collected in Reported instead of going to the usual sink.
class LogTableWindow : public ::testing::Test {
protected:
    std::unique_ptr<T_Main> OpenWindow()
    {
        auto Fake = std::make_unique<TFakeEchoClient>();
        // The plain pointer is taken before ownership moves into the window. Client is therefore
        // usable only while the window from OpenWindow lives.
        Client = Fake.get();
        auto Window = std::make_unique<T_Main>(std::move(Fake), Folder.Path());
        Window->show();
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get(), PatienceMs));
        Window->findChild<QLineEdit*>("Edit1")->setText("192.0.2.7");
        return Window;
    }

    // Start, then one timer tick per outcome of the echo client.
    void LogOutcomes(T_Main& Window, const std::vector<icmp::TReplyStatus>& Outcomes)
    {
        QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
        for (const icmp::TReplyStatus& Outcome : Outcomes) {
            // The outcome has to be in the script before the tick that asks for it.
            Client->Script.push_back({Outcome});
            Window.Timer1().OnTimer();
        }
    }

    void SetUp() override
    {
        // The sink holds a pointer to this fixture, so TearDown must put the previous one back
        // before the fixture is gone.
        PreviousSink = SetErrorSink([this](const std::string& Message) { Reported.push_back(Message); });
    }
    void TearDown() override { SetErrorSink(PreviousSink); }

    // As a member the folder outlives the window, which the tests hold in a local variable.
    cairn::testing::TTempFolder Folder;
    TFakeEchoClient* Client = nullptr;
    std::vector<std::string> Reported;
    TErrorSink PreviousSink;
};

TEST_F(LogTableWindow, AnEmptyFolderAsksAndNoLeavesTheWindowWorkingWithoutTheTable)
{
    // The prompt comes up while the window opens and waits for a click, so its answer has to be
    // lined up before OpenWindow is called.
    TModalAnswers Answers;
    Answers.Then([](QWidget* Box) {
        QDir().mkpath(HARROWMARK_ARTIFACTS);
        Box->grab().save(QString(HARROWMARK_ARTIFACTS) + "/log-table-prompt.png");
        TModalAnswers::Press(QMessageBox::No)(Box);
    });
    auto Window = OpenWindow();
    // The folder's path ends with a separator, which the prompt leaves out.
    const QString Shown = QString::fromStdString(Folder.Path()).chopped(1);
    EXPECT_EQ(Answers.Seen, QStringList{"Harrowmark database not found!\nCreate empty database in\n" + Shown + " now?"});
    EXPECT_TRUE(Answers.Unexpected.isEmpty());
    EXPECT_FALSE(Window->LogDatabase()->IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Folder.File("harrowmark.dat")));
    EXPECT_TRUE(Reported.empty());

    QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    Client->Script.push_back({Reply(TReplyStatusTypes::rsEcho, 23)});
    Window->Timer1().OnTimer();
    EXPECT_EQ(Window->windowTitle(), "Harrowmark : 192.0.2.7 (Echo 23ms)");
    // The outcome still reaches the title, but its row cannot go into a table that is not open;
    // the memo gives the reason, and Reported shows that the prompt itself raised no error.
    EXPECT_TRUE(Window->findChild<QPlainTextEdit*>("Memo2")->toPlainText().contains(cairn::SDataSetClosed));
}

TEST_F(LogTableWindow, AnExistingTableOpensWithoutAPromptAndTakesARowPerOutcome)
{
    CreateLogTable(Folder.Path());
    auto Window = OpenWindow();
    ASSERT_TRUE(Window->LogDatabase()->IsOpen());
    LogOutcomes(*Window, {Reply(TReplyStatusTypes::rsEcho, 23), Reply(TReplyStatusTypes::rsErrorUnreachable, 5, 0)});
    // Closing the window closes the table, so the rows are read back from the files and not from
    // the window's open table.
    Window->close();
    EXPECT_FALSE(Window->LogDatabase()->IsOpen());
    // Ids count from 1. The status column holds ten characters, so the eleven of "Unreachable"
    // lose the last one.
    EXPECT_EQ(LogRows(Folder.Path(), {"Id", "Host", "Status", "MsRoundTripTime"}),
              (std::vector<std::vector<std::string>>{{"1", "192.0.2.7", "Echo", "23"},
                                                     {"2", "192.0.2.7", "Unreachabl", "5"}}));
    EXPECT_TRUE(Reported.empty());
}

TEST_F(LogTableWindow, ADamagedTableIsSaidSoInTheMemoWithTheWayOutAndTheWindowMonitorsOn)
{
    CreateLogTable(Folder.Path());
    cairn::DefaultSession().FreeUnusedTemporary(Folder.Path());
    // Seven bytes of plain text take the place of the lock file's content; the files with the rows
    // are not touched by the test.
    cairn::testing::WriteWholeFile(Folder.File("cairn.lck"), {'g', 'a', 'r', 'b', 'a', 'g', 'e'});
    // No answer is lined up: the object is here to show that damage, unlike missing files, brings
    // up no prompt.
    TModalAnswers Answers;
    auto Window = OpenWindow();
    EXPECT_TRUE(Answers.Seen.isEmpty());
    EXPECT_TRUE(Reported.empty());
    EXPECT_FALSE(Window->LogDatabase()->IsOpen());
    const QString Way = QString::fromStdString("cairn-check --repair " + Folder.File("harrowmark"));
    const auto* Memo = Window->findChild<QPlainTextEdit*>("Memo2");
    EXPECT_TRUE(Memo->toPlainText().contains("is damaged")) << Memo->toPlainText().toStdString();
    EXPECT_TRUE(Memo->toPlainText().contains(Way)) << Memo->toPlainText().toStdString();
    LogOutcomes(*Window, {Reply(TReplyStatusTypes::rsEcho, 23)});
    EXPECT_EQ(Window->windowTitle(), "Harrowmark : 192.0.2.7 (Echo 23ms)");
    // The advice stands there once from the opening and once from the outcome that could not be
    // logged.
    EXPECT_EQ(Memo->toPlainText().count(Way), 2);
    QDir().mkpath(HARROWMARK_ARTIFACTS);
    Window->grab().save(QString(HARROWMARK_ARTIFACTS) + "/damaged-table-memo.png");
}

TEST_F(LogTableWindow, ExportClickedOnItsPageWritesTheRowsIntoTheWorkingFolderAndSaysSo)
{
    CreateLogTable(Folder.Path());
    auto Window = OpenWindow();
    ASSERT_TRUE(Window->LogDatabase()->IsOpen());
    LogOutcomes(*Window, {Reply(TReplyStatusTypes::rsEcho, 23), Reply(TReplyStatusTypes::rsTimeOut, 0, 0)});
    // Monitoring is stopped first, so the export finds the two rows logged above and no later one.
    QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_Stop"), Qt::LeftButton);

    // The button sits on a ribbon page that is not shown at first: its tab is clicked.
    auto* Export = Window->findChild<QAbstractButton*>("GlowButton1");
    // Finds the tab by what its page contains, not by its title or position: the page that is an
    // ancestor of the button is the one to click.
    for (QTabWidget* Tabs : Window->findChildren<QTabWidget*>()) {
        for (int Page = 0; Page < Tabs->count(); ++Page) {
            if (Tabs->widget(Page)->isAncestorOf(Export))
                QTest::mouseClick(Tabs->tabBar(), Qt::LeftButton, {}, Tabs->tabBar()->tabRect(Page).center());
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Export->isVisible(); }, PatienceMs));

    // The export goes to the working folder, which is not the table's.
    cairn::testing::TTempFolder Working;
    // The working folder belongs to the whole process. It is put back right after the click and
    // before the checks, so that a failing one cannot leave later tests in a temporary folder.
    const auto Previous = std::filesystem::current_path();
    std::filesystem::current_path(Working.Path());
    QDir().mkpath(HARROWMARK_ARTIFACTS);
    // The message opens inside the click on the button, so the answer must be waiting before the
    // click. The click returns once the message has been closed, and the file can be checked then.
    TModalAnswers Answers;
    Answers.Then([](QWidget* Box) {
        Box->grab().save(QString(HARROWMARK_ARTIFACTS) + "/log-table-export-message.png");
        TModalAnswers::Press(QMessageBox::Ok)(Box);
    });
    QTest::mouseClick(Export, Qt::LeftButton);
    std::filesystem::current_path(Previous);

    EXPECT_EQ(Answers.Seen, QStringList{ExportedMessage});
    EXPECT_TRUE(Answers.Unexpected.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is taken down";
    EXPECT_TRUE(Window->LogDatabase()->IsOpen());
    EXPECT_TRUE(Reported.empty()) << Reported.front();
    // The export must follow the working folder and leave nothing beside the table.
    EXPECT_FALSE(std::filesystem::exists(Folder.File(ExportFileName)));
    const std::string Exported = Working.File(ExportFileName);
    const std::vector<std::uint8_t> Bytes = cairn::testing::ReadWholeFile(Exported);
    const std::string Text(Bytes.begin(), Bytes.end());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the header.
    EXPECT_EQ(Text.rfind("Id,Timestamp,Host,", 0), 0u) << Text;
    // Three line ends: the header and the two outcomes. The searches below include the line break
    // before the Id, so that a 1 or 2 elsewhere in a row does not match.
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 3) << Text;
    EXPECT_NE(Text.find("\r\n1,"), std::string::npos) << Text;
    EXPECT_NE(Text.find("\"Echo\""), std::string::npos) << Text;
    EXPECT_NE(Text.find("\r\n2,"), std::string::npos) << Text;
    EXPECT_NE(Text.find("\"TimeOut\""), std::string::npos) << Text;
    // Kept beside the screenshots, to be looked at.
    std::filesystem::copy_file(Exported, std::string(HARROWMARK_ARTIFACTS) + "/log-table-export.csv",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(Window->grab().save(QString(HARROWMARK_ARTIFACTS) + "/log-table-export.png"));
}

TEST(LogTableWindowLoopback, TheRealClientLogsEveryEchoFromLoopbackIntoTheTable)
{
    if (::geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root";
    // Kept with the screenshots, so the table can be looked at afterwards.
    const std::string Folder = std::string(HARROWMARK_ARTIFACTS) + "/loopback-table/";
    // What an earlier run left is removed first; otherwise the Ids would not start at 1 and old
    // rows would be counted.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    CreateLogTable(Folder);
    // No echo client is handed in here, so the window sends real probes, one a second at the
    // interval set below.
    T_Main Window(nullptr, Folder);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window, PatienceMs));
    Window.findChild<QLineEdit*>("Edit1")->setText("127.0.0.1");
    Window.findChild<TNumberBox*>("Edit_Interval")->SetText("1000");
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    auto* Memo = Window.findChild<QPlainTextEdit*>("Memo1");
    // Three lines in the memo stand for three outcomes. If they do not come, the failure prints
    // the other memo, where the window writes its messages.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Memo->blockCount() >= 3 && !Memo->toPlainText().isEmpty(); },
                                PatienceMs))
        << Window.findChild<QPlainTextEdit*>("Memo2")->toPlainText().toStdString();
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Stop"), Qt::LeftButton);
    ASSERT_TRUE(Window.grab().save(QString(HARROWMARK_ARTIFACTS) + "/log-table-loopback.png"));
    Window.close();
    const auto Rows = LogRows(Folder, {"Id", "Host", "Status", "FromIpAddress", "ToIPAddress", "BytesReceived"});
    // At least three, as another probe may be logged before Stop takes effect. The check also
    // keeps the loop from passing on an empty table.
    ASSERT_GE(Rows.size(), 3u);
    // The Id must equal the position plus one, so a row missing, doubled or out of order fails
    // here.
    for (std::size_t I = 0; I < Rows.size(); ++I)
        EXPECT_EQ(Rows[I], (std::vector<std::string>{std::to_string(I + 1), "127.0.0.1", "Echo", "127.0.0.1",
                                                     "127.0.0.1", "32"}));
    EXPECT_EQ(Window.findChild<QPlainTextEdit*>("Memo2")->toPlainText(), "");
}

}  // namespace
}  // namespace harrowmark::app::test
