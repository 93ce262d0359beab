// The window's start: the command line answered without a window (the real
// program), and the questions at start-up asked one at a time over the
// window once it is shown, with an update server on loopback; a packaged
// program asks the web nothing.

#include "app/ControllerFakes.h"
#include "app/LogTableFiles.h"
#include "app/ManPageAgreement.h"
#include "app/gui/LoopbackHttpServer.h"
#include "app/gui/ModalAnswers.h"

#include "app/gui/Main.h"
#include "app/gui/WindowOptions.h"
#include "app/update/UpdateDescription.h"
#include "app/update/WebUpdater.h"
#include "db/engine/file/FileTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace harrowmark::app::test {
namespace {

struct TProgramRun {
    int Status = -1;
    QString Out, Err;
};

// Runs harrowmark with Arguments, its home and data folder in Home.
TProgramRun RunWindowProgram(const QStringList& Arguments, const QString& Home)
{
    QProcess Program;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("HOME", Home);
    Environment.remove("XDG_DATA_HOME");
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    Program.setProcessEnvironment(Environment);
    Program.start(HARROWMARK_WINDOW_PROGRAM, Arguments);
    // A program that opened its window instead would not end by itself.
    if (!Program.waitForFinished(60000)) {
        Program.kill();
        Program.waitForFinished();
        return {};
    }
    return {Program.exitStatus() == QProcess::NormalExit ? Program.exitCode() : -1,
            QString::fromUtf8(Program.readAllStandardOutput()), QString::fromUtf8(Program.readAllStandardError())};
}

TEST(WindowCommandLine, HelpAndVersionAreAnsweredAndUnknownOptionsRefusedWithoutAWindow)
{
    QTemporaryDir Home;
    const QString Dir = Home.filePath("logs");
    const TProgramRun Help = RunWindowProgram({"--dir", Dir, "--help"}, Home.path());
    EXPECT_EQ(Help.Status, 0) << Help.Err.toStdString();
    EXPECT_EQ(Help.Out.toStdString(), WindowUsage);
    const TProgramRun Version = RunWindowProgram({"--version"}, Home.path());
    EXPECT_EQ(Version.Status, 0);
    EXPECT_EQ(Version.Out, "harrowmark " + TWebUpdater::RunningVersion() + "\n");

    struct TCase {
        QStringList Arguments;
        const char* Message;
    };
    const TCase Refused[] = {
        {{"--bogus"}, "harrowmark: unknown option --bogus\n"},
        {{"--dir"}, "harrowmark: --dir needs a folder\n"},
        {{"-x"}, "harrowmark: unknown option -x\n"},  // no option of Qt's either
        {{"--dir", Dir, "stray"}, "harrowmark: harrowmark takes no argument 'stray'\n"},
    };
    for (const TCase& Case : Refused) {
        SCOPED_TRACE(Case.Arguments.join(' ').toStdString());
        const TProgramRun Run = RunWindowProgram(Case.Arguments, Home.path());
        EXPECT_EQ(Run.Status, 2);
        EXPECT_NE(Run.Err.indexOf(QString(Case.Message) + "usage: harrowmark "), -1) << Run.Err.toStdString();
    }
    EXPECT_EQ(QDir(Home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{})
        << "no folder, table or lock file was made";
}

TEST(WindowManualPage, AgreesWithTheProgram)
{
    const std::string Page = ManPage("harrowmark.1");
    ExpectEveryOptionDocumented(Page, WindowUsage);
    ExpectCurrentFolderAndPermissions(Page);
    EXPECT_EQ(Page.find("takes no arguments"), std::string::npos);
}

// Our own key pair for the descriptions the server hands out.
constexpr TPrivateKey MakerKey = {7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2,
                                  3, 5, 3, 6, 0, 2, 8, 7, 4, 7, 1, 3, 5, 2, 6, 6};
const QString DescriptionPath = "/swupdate/harrowmark/harrowmark.inf";

// A window started with the update check pointed at a server on loopback
// that announces a newer build, installing (were it asked to) into a
// temporary folder.
class StartUpQuestions : public ::testing::Test {
protected:
    StartUpQuestions()
    {
        Program = Install.filePath("harrowmark");
        QFile File(Program);
        File.open(QIODevice::WriteOnly);
        File.write("#!/bin/sh\n");
        QDir(Install.path()).mkdir("dpkg");
        const QByteArray Build = "#!/bin/sh\necho newer\n";
        const TUpdateDescription Description{
            "99.0.0", "harrowmark-99.0.0", Sha256Of({Build.constData(), static_cast<std::size_t>(Build.size())})};
        Server.Serve(DescriptionPath, QByteArray::fromStdString(WriteUpdateDescription(Description, MakerKey)));
    }

    std::unique_ptr<T_Main> StartWindow()
    {
        const TUpdateSettings Saved = TUpdateSettings::Defaults();
        TUpdateSettings& Settings = TUpdateSettings::Defaults();
        Settings.URL = Server.Url(DescriptionPath);
        Settings.InstallPath = Program;
        Settings.PublicKey = PublicKeyOf(MakerKey);
        Settings.PackageDatabase = Install.filePath("dpkg");
        auto Window = std::make_unique<T_Main>(std::make_unique<TFakeEchoClient>(), Folder.Path());
        TUpdateSettings::Defaults() = Saved;
        return Window;
    }

    cairn::testing::TTempFolder Folder;
    QTemporaryDir Install;
    QString Program;
    TLoopbackHttpServer Server;
};

int OpenMessageBoxes()
{
    int Open = 0;
    for (QWidget* Widget : QApplication::topLevelWidgets()) Open += qobject_cast<QMessageBox*>(Widget) && Widget->isVisible();
    return Open;
}

// No table and a newer build: the table's question comes over the shown
// window, naming the folder; the update check ends meanwhile and its
// question waits until the first is answered.
TEST_F(StartUpQuestions, AreAskedOneAtATimeOverTheShownWindow)
{
    std::unique_ptr<T_Main> Window;
    struct TAsked {
        bool OverTheShownWindow;
        int BoxesOpen;
    };
    std::vector<TAsked> Asked;
    const auto Record = [&](QWidget* Box) {
        Asked.push_back({Window && Window->isVisible() && Box->parentWidget() == Window.get(), OpenMessageBoxes()});
    };
    TModalAnswers Answers;
    Answers
        .Then([&](QWidget* Box) {
            Record(Box);
            // The update question arises while this one is open, and waits.
            EXPECT_TRUE(QTest::qWaitFor([&] { return Window->StartQuestionsWaiting() == 1; }, 20000));
            TModalAnswers::Press(QMessageBox::No)(Box);
        })
        .Then([&](QWidget* Box) {
            Record(Box);
            TModalAnswers::Press(QMessageBox::No)(Box);
        });
    Window = StartWindow();
    EXPECT_TRUE(Answers.Seen.isEmpty()) << "nothing is asked before the window is shown";
    Window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Answers.Seen.size() == 2; }, 30000)) << Answers.Seen.join('|').toStdString();

    std::string Folder = this->Folder.Path();
    Folder.pop_back();
    EXPECT_EQ(Answers.Seen[0].toStdString(),
              "Harrowmark database not found!\nCreate empty database in\n" + Folder + " now?");
    EXPECT_EQ(Answers.Seen[1], "New version is available\r\nDo you wish to update now?");
    ASSERT_EQ(Asked.size(), 2u);
    for (const TAsked& Question : Asked) {
        EXPECT_TRUE(Question.OverTheShownWindow);
        EXPECT_EQ(Question.BoxesOpen, 1) << "one question at a time";
    }
    EXPECT_TRUE(Answers.Unexpected.isEmpty());
    EXPECT_FALSE(Window->LogDatabase()->IsOpen()) << "No leaves the table uncreated";
}

// The package manager updates a packaged program: the start asks the web
// nothing, and so offers nothing.
TEST_F(StartUpQuestions, APackagedProgramDoesNotAskTheWebAtStart)
{
    QFile List(Install.filePath("dpkg/harrowmark.list"));
    ASSERT_TRUE(List.open(QIODevice::WriteOnly));
    List.write("/.\n/usr\n" + Program.toUtf8() + "\n");
    List.close();
    CreateLogTable(Folder.Path());
    TModalAnswers Answers;
    std::unique_ptr<T_Main> Window = StartWindow();
    Window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->LogDatabase()->IsOpen(); }, 20000));
    // Time for a check's request to reach the server, had one been made.
    QTest::qWait(300);
    EXPECT_EQ(Server.Requests(DescriptionPath), 0);
    EXPECT_TRUE(Answers.Seen.isEmpty() && Answers.Unexpected.isEmpty());
}

}  // namespace
}  // namespace harrowmark::app::test
