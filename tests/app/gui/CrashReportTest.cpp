// The crash reporter: an error escaping a handler shows the box, whose
// saved report names the failing function; a process killed by a fatal
// signal leaves a report that the next start offers.

#include "app/ControllerFakes.h"
#include "app/gui/ModalAnswers.h"

#include "app/crash/FatalSignalReport.h"
#include "app/gui/CrashReportBox.h"
#include "app/gui/ErrorReporter.h"
#include "app/gui/Main.h"
#include "app/gui/RingProgressBar.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace harrowmark::app::test {
namespace {

// A file that cannot be opened reads as empty, so a report that was not saved fails the
// comparisons below.
QString ReadFile(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

TEST(CrashReporter, AnEscapedErrorShowsTheBoxAndItsSavedReportNamesTheFailingFunction)
{
    QTemporaryDir Folder;
    const QString Saved = Folder.filePath("report.txt");
    const TErrorSink Previous = SetErrorSink(nullptr);  // the real box
    T_Main Window(std::make_unique<TFakeEchoClient>());
    Window.show();
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    TModalAnswers Answers;
    Answers.Then(TModalAnswers::PressText("Save Report...")).Then(TModalAnswers::SaveAs(Saved));
    QTest::mouseClick(Window.findChild<TRingProgressBar*>("RingProgressBar1"), Qt::LeftButton, Qt::ControlModifier);
    SetErrorSink(Previous);

    EXPECT_EQ(Answers.Seen, QStringList{"Error happened"});
    EXPECT_TRUE(Answers.Unexpected.isEmpty()) << Answers.Unexpected.join(", ").toStdString();
    const QString Report = ReadFile(Saved);
    for (const char* Part : {"Harrowmark crash report\nVersion: 1.0.0\nTime: ", "\nOperating system: ",
                             "\nError: Error happened\n", "T_Main::RingProgressBar1DblClick("}) {
        EXPECT_TRUE(Report.contains(Part)) << Part << "\n"
                                           << Report.toStdString();
    }
}

TEST(CrashReporter, AProcessKilledByAFatalSignalLeavesAReportTheNextStartOffers)
{
    const struct {
        const char* Mode;
        int Signal;
        const char* Error;
        const char* Function;
    } Cases[] = {
        {"segv", SIGSEGV, "Error: Fatal signal 11 (Segmentation fault) at address 0x10\n",
         "harrowmark::app::test::WriteThroughABadPointer(char const*)"},
        // Sent, not caused by a fault: there is no faulting address to name.
        {"raise", SIGSEGV, "Error: Fatal signal 11 (Segmentation fault)\n", "harrowmark::app::test::RaiseOnPurpose()"},
        {"abort", SIGABRT, "Error: Fatal signal 6 (Aborted)\n", "harrowmark::app::test::AbortOnPurpose()"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Mode);
        QTemporaryDir Home;
        const std::string Folder = Home.filePath("harrowmark").toStdString();
        QProcess Child;
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("XDG_DATA_HOME", Home.path());
        // The sanitizers step aside for the program's own handler and
        // their own report of the abort.
        Environment.insert("ASAN_OPTIONS", "allow_user_segv_handler=1:handle_abort=0:detect_leaks=0");
        Child.setProcessEnvironment(Environment);
        Child.start(HARROWMARK_CRASH_CHILD, {Case.Mode});
        ASSERT_TRUE(Child.waitForFinished(60000));
        EXPECT_EQ(Child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(Child.exitCode(), Case.Signal);

        const std::optional<std::string> Pending = PendingFatalReport(Folder);
        ASSERT_TRUE(Pending.has_value());
        EXPECT_NE(Pending->find(Case.Error), std::string::npos) << *Pending;
        EXPECT_NE(Pending->find(Case.Function), std::string::npos) << *Pending;

        // The next start: the box, the report saved, and no second offer.
        const QString Saved = Home.filePath("saved.txt");
        TModalAnswers Answers;
        Answers.Then(TModalAnswers::PressText("Save Report...")).Then(TModalAnswers::SaveAs(Saved));
        OfferFatalReport(nullptr, Folder);
        EXPECT_EQ(Answers.Seen, QStringList{"Harrowmark ended unexpectedly the last time it ran."});
        EXPECT_EQ(ReadFile(Saved).toStdString(), *Pending);
        EXPECT_FALSE(PendingFatalReport(Folder).has_value());
    }
}

}  // namespace
}  // namespace harrowmark::app::test
