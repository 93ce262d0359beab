// The window's diagnosis against real refusals: inside a namespace of the
// test's own with a closed net.ipv4.ping_group_range, the test's thread
// gives up CAP_NET_RAW (capabilities belong to a thread, and the window's
// exchanges and the dialog's worker run with this thread's), so the
// window's Start fails as an ordinary user's would and the offered
// diagnosis names why; given back and with the range open, the dialog
// opened from the Tools menu finds that a ping works.

#include "app/gui/ErrorReporter.h"
#include "app/gui/DiagnosisDialog.h"
#include "app/gui/Main.h"
#include "app/gui/NumberBox.h"
#include "icmp/NetNamespace.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace harrowmark::app::test {
namespace {

// Takes CAP_NET_RAW out of the calling thread's effective set (it stays
// permitted) and puts it back when destroyed.
class TWithoutNetRaw {
public:
    // The capability is gone for exactly the life of the object, so the scope it stands in marks
    // the unprivileged part of a test.
    TWithoutNetRaw() { Set(false); }
    ~TWithoutNetRaw() { Set(true); }
    // A copy would put the capability back when it was destroyed, while the original still stood
    // for its absence.
    TWithoutNetRaw(const TWithoutNetRaw&) = delete;
    TWithoutNetRaw& operator=(const TWithoutNetRaw&) = delete;

private:
    static void Set(bool On)
    {
        // Process id 0 means the calling thread. Version 3 of the interface spreads 64 capability
        // bits over two structures, hence the array of two below.
        __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct Data[2]{};
        // capset replaces the effective, permitted and inheritable sets together, so the present
        // ones are read first and written back with one bit changed.
        ASSERT_EQ(::syscall(SYS_capget, &Header, Data), 0);
        // CAP_NET_RAW is number 13, so its bit is 0x2000 and lies in the first structure, which
        // holds capabilities 0 to 31.
        const unsigned Bit = 1u << CAP_NET_RAW;
        Data[0].effective = On ? Data[0].effective | Bit : Data[0].effective & ~Bit;
        ASSERT_EQ(::syscall(SYS_capset, &Header, Data), 0);
    }
};

// The finding rows as "RESULT|TEXT|REMEDY".
QStringList Rows(const TDiagnosisDialog& Dialog)
{
    QStringList Out;
    const auto* Table = Dialog.findChild<QTableWidget*>("Table_Findings");
    for (int Row = 0; Row < Table->rowCount(); ++Row)
        Out << Table->item(Row, 0)->text() + '|' + Table->item(Row, 1)->text() + '|' + Table->item(Row, 2)->text();
    return Out;
}

bool HasRowStarting(const QStringList& Rows, const QString& Start)
{
    // Rows are matched by their start because the end can vary, such as a round-trip time. An
    // expected start that ends in '|' also fixes where the text column ends.
    return std::any_of(Rows.begin(), Rows.end(), [&Start](const QString& Row) { return Row.startsWith(Start); });
}

void Screenshot(QWidget& Widget, const char* Name)
{
    ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
    EXPECT_TRUE(Widget.grab().save(QString(HARROWMARK_ARTIFACTS) + "/" + Name));
}

class DiagnosisInNamespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown runs after a skip too. At this point Sinking is still false, so it leaves the
        // error sink alone.
        if (const std::string Why = icmp::testing::NamespacesUnavailable(); !Why.empty()) GTEST_SKIP() << Why;
        Net = std::make_unique<icmp::testing::TNetNamespace>("diag");
        Inside = std::make_unique<icmp::testing::TInsideNamespace>(*Net);
        // The sink captures the fixture, so it must be taken out again before the fixture is
        // destroyed; TearDown does that.
        PreviousSink = SetErrorSink([this](const std::string& Message) { Reported.push_back(Message); });
        Sinking = true;
    }
    void TearDown() override
    {
        // The window goes while the test's sink is still in place, so an error reported during its
        // destruction is also caught here.
        Window.reset();
        if (Sinking) SetErrorSink(PreviousSink);
    }

    std::unique_ptr<icmp::testing::TNetNamespace> Net;
    std::unique_ptr<icmp::testing::TInsideNamespace> Inside;
    std::unique_ptr<T_Main> Window;
    std::vector<std::string> Reported;
    TErrorSink PreviousSink;
    bool Sinking = false;
};

TEST_F(DiagnosisInNamespace, AStartRefusedForWantOfPermissionOffersTheChecksThatSayWhyAndWhatToTry)
{
    // With the minimum above the maximum the range is empty, so no group may open an ICMP datagram
    // socket. The setting belongs to the network namespace, so the machine's own stays as it was.
    Net->Exec("sh -c 'echo 1 0 > /proc/sys/net/ipv4/ping_group_range'");
    {
        // Must come before the window is built, because a new thread inherits the capabilities its
        // creator has at that moment.
        TWithoutNetRaw Ordinary;
        Window = std::make_unique<T_Main>();
        Window->findChild<QCheckBox*>("CheckBox_UpdateDB")->setChecked(false);
        Window->findChild<QLineEdit*>("Edit1")->setText("127.0.0.1");
        Window->findChild<TNumberBox*>("Edit_Interval")->SetText("1000");
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);

        // Looked up afresh at each call, since the box does not exist until a start has been
        // refused; the wait below therefore tests for null first.
        const auto Offer = [this] { return Window->findChild<QMessageBox*>("Box_OfferDiagnosis"); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return Offer() && Offer()->isVisible(); }, 60000));
        EXPECT_TRUE(Offer()->text().contains("Access denied")) << Offer()->text().toStdString();
        EXPECT_FALSE(Offer()->isModal()) << "monitoring goes on while the operator decides";
        // The next refusals offer nothing more: once per Start.
        const auto* Errors = Window->findChild<QPlainTextEdit*>("Memo2");
        // A further line in the error list proves that another refusal came in after the offer, so
        // the count of boxes that follows is not taken too early.
        const int Failures = Errors->blockCount();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Errors->blockCount() > Failures; }, 60000));
        EXPECT_EQ(Window->findChildren<QMessageBox*>("Box_OfferDiagnosis").size(), 1);

        Offer()->findChild<QAbstractButton*>("Button_Diagnose")->click();
        TDiagnosisDialog* Dialog = Window->Diagnosis();
        ASSERT_NE(Dialog, nullptr);
        // The checks run on a worker, and qWaitFor keeps the event loop going so that their
        // results can reach the dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog->Running(); }, 60000));
        const QStringList Found = Rows(*Dialog);
        // The refused raw socket is only a note, as a datagram socket can also send an echo. That
        // one fails too: group 0 is below the minimum of 1.
        for (const char* Start :
             {"ok|name IPv4: 127.0.0.1 is 127.0.0.1|", "ok|route IPv4 to 127.0.0.1|",
              "note|raw ICMP socket IPv4 refused (Operation not permitted)",
              "FAIL|ICMP datagram socket IPv4 refused (Permission denied): groups 0 outside "
              "net.ipv4.ping_group_range 1 0|run 'sysctl net.ipv4.ping_group_range=\"0 2147483647\"' as root",
              "FAIL|capability cap_net_raw not held", "FAIL|echo: not sent: Socket Error # 10013"}) {
            EXPECT_TRUE(HasRowStarting(Found, Start)) << Start << "\nin\n"
                                                      << Found.join('\n').toStdString();
        }
        EXPECT_TRUE(Dialog->findChild<QLabel*>("Label_DiagnosisReason")->text().contains("Access denied"));
        EXPECT_TRUE(Dialog->findChild<QLabel*>("Label_Verdict")->text().startsWith("A ping cannot be sent"));
        EXPECT_FALSE(Dialog->Diagnosis().Works);
        // Lets pending events, such as repaints, be handled before the picture is taken.
        QTest::qWait(0);
        Screenshot(*Dialog, "diagnosis-refused.png");
        Dialog->close();
        // Monitoring stops while the capability is still missing, so no exchange of this run can
        // succeed once the scope ends.
        QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_Stop"), Qt::LeftButton);
    }

    // Permission back, range open: the menu's checks find a working ping.
    Net->Exec("sh -c 'echo 0 2147483647 > /proc/sys/net/ipv4/ping_group_range'");
    // The same window is used again: capabilities are checked when a socket is opened, so what
    // this thread has regained counts at once.
    Window->findChild<QAction*>("Action_Diagnose")->trigger();
    TDiagnosisDialog* Dialog = Window->Diagnosis();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog->Running(); }, 60000));
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_TRUE(Dialog->Diagnosis().Works) << Rows(*Dialog).join('\n').toStdString();
    EXPECT_TRUE(HasRowStarting(Rows(*Dialog), "ok|raw ICMP socket IPv4|"));
    EXPECT_TRUE(HasRowStarting(Rows(*Dialog), "ok|echo: reply from 127.0.0.1 in "));
    EXPECT_FALSE(Dialog->findChild<QLabel*>("Label_DiagnosisReason")->isVisible()) << "opened from the menu";
    EXPECT_EQ(Dialog->findChild<QLabel*>("Label_Verdict")->text(), "A ping works.");
    Screenshot(*Dialog, "diagnosis-works.png");
    // A refused start is an expected outcome shown in the window; nothing may have reached the
    // sink for escaped errors in either half.
    EXPECT_TRUE(Reported.empty());
}

}  // namespace
}  // namespace harrowmark::app::test
