// The window's log table on real files, offscreen: the start-up prompt when
// the table's files are missing, answered by a click, and rows logged from
// the window's outcomes into an existing table.

#include "app/ControllerFakes.h"
#include "app/LogTableFiles.h"
#include "app/gui/ModalAnswers.h"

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
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace harrowmark::app::test {
namespace {

using icmp::TReplyStatusTypes;

class LogTableWindow : public ::testing::Test {
protected:
    std::unique_ptr<T_Main> OpenWindow()
    {
        auto Fake = std::make_unique<TFakeEchoClient>();
        Client = Fake.get();
        auto Window = std::make_unique<T_Main>(std::move(Fake), Folder.Path());
        Window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->findChild<QLineEdit*>("Edit1")->setText("192.0.2.7");
        return Window;
    }

    void SetUp() override
    {
        PreviousSink = SetErrorSink([this](const std::string& Message) { Reported.push_back(Message); });
    }
    void TearDown() override { SetErrorSink(PreviousSink); }

    cairn::testing::TTempFolder Folder;
    TFakeEchoClient* Client = nullptr;
    std::vector<std::string> Reported;
    TErrorSink PreviousSink;
};

TEST_F(LogTableWindow, AnEmptyFolderAsksAndNoLeavesTheWindowWorkingWithoutTheTable)
{
    TModalAnswers Answers;
    Answers.Then([](QWidget* Box) {
        QDir().mkpath(HARROWMARK_ARTIFACTS);
        Box->grab().save(QString(HARROWMARK_ARTIFACTS) + "/log-table-prompt.png");
        TModalAnswers::Press(QMessageBox::No)(Box);
    });
    auto Window = OpenWindow();
    EXPECT_EQ(Answers.Seen, QStringList{"Harrowmark database not found!\nCreate empty database in\napplication folder now?"});
    EXPECT_TRUE(Answers.Unexpected.isEmpty());
    EXPECT_FALSE(Window->LogDatabase()->IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Folder.File("harrowmark.dat")));
    EXPECT_TRUE(Reported.empty());

    QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    Client->Script.push_back({Reply(TReplyStatusTypes::rsEcho, 23)});
    Window->Timer1().OnTimer();
    EXPECT_EQ(Window->windowTitle(), "Harrowmark : 192.0.2.7 (Echo 23ms)");
    EXPECT_TRUE(Window->findChild<QPlainTextEdit*>("Memo2")->toPlainText().contains(ClosedTableText));
}

TEST_F(LogTableWindow, AnExistingTableOpensWithoutAPromptAndTakesARowPerOutcome)
{
    CreateLogTable(Folder.Path());
    auto Window = OpenWindow();
    ASSERT_TRUE(Window->LogDatabase()->IsOpen());
    QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    Client->Script.push_back({Reply(TReplyStatusTypes::rsEcho, 23)});
    Client->Script.push_back({Reply(TReplyStatusTypes::rsErrorUnreachable, 5, 0)});
    Window->Timer1().OnTimer();
    Window->Timer1().OnTimer();
    Window->close();
    EXPECT_FALSE(Window->LogDatabase()->IsOpen());
    EXPECT_EQ(LogRows(Folder.Path(), {"Id", "Host", "Status", "MsRoundTripTime"}),
              (std::vector<std::vector<std::string>>{{"1", "192.0.2.7", "Echo", "23"},
                                                     {"2", "192.0.2.7", "Unreachabl", "5"}}));
    EXPECT_TRUE(Reported.empty());
}

TEST(LogTableWindowLoopback, TheRealClientLogsEveryEchoFromLoopbackIntoTheTable)
{
    if (::geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root";
    // Kept with the screenshots, so the table can be looked at afterwards.
    const std::string Folder = std::string(HARROWMARK_ARTIFACTS) + "/loopback-table/";
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    CreateLogTable(Folder);
    T_Main Window(nullptr, Folder);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    Window.findChild<QLineEdit*>("Edit1")->setText("127.0.0.1");
    Window.findChild<TNumberBox*>("Edit_Interval")->SetText("1000");
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    auto* Memo = Window.findChild<QPlainTextEdit*>("Memo1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Memo->blockCount() >= 3 && !Memo->toPlainText().isEmpty(); }, 15000))
        << Window.findChild<QPlainTextEdit*>("Memo2")->toPlainText().toStdString();
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Stop"), Qt::LeftButton);
    ASSERT_TRUE(Window.grab().save(QString(HARROWMARK_ARTIFACTS) + "/log-table-loopback.png"));
    Window.close();
    const auto Rows = LogRows(Folder, {"Id", "Host", "Status", "FromIpAddress", "ToIPAddress", "BytesReceived"});
    ASSERT_GE(Rows.size(), 3u);
    for (std::size_t I = 0; I < Rows.size(); ++I)
        EXPECT_EQ(Rows[I], (std::vector<std::string>{std::to_string(I + 1), "127.0.0.1", "Echo", "127.0.0.1",
                                                     "127.0.0.1", "32"}));
    EXPECT_EQ(Window.findChild<QPlainTextEdit*>("Memo2")->toPlainText(), "");
}

}  // namespace
}  // namespace harrowmark::app::test
