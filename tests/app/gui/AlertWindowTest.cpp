// The alerts as the window delivers them: the rules dialog, the tray icon's
// colour and tooltip following a real peer in a network namespace that loses
// a pattern of echoes, notifications and sounds in order, "Test alert", the
// window hiding to the tray, and the theme's sounds played for real into a
// null sound device.

#include "app/ControllerFakes.h"
#include "app/gui/EventRounds.h"
#include "icmp/NetNamespace.h"

#include "app/gui/AlertRulesDialog.h"
#include "app/gui/AlertTray.h"
#include "app/gui/EventSound.h"
#include "app/gui/Main.h"
#include "app/gui/NumberBox.h"
#include "app/gui/ToolBarPager.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <canberra.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace harrowmark::app::test {
namespace {

// The tests drive a whole window and check what leaves it: the tray's colour and tooltip,
// notification texts, sound names and an alert program's environment. TDeliveries replaces the
// window's Notify and PlaySound hooks, so results collect in two lists in the order of delivery.
// One fixture runs the window against a real loopback peer in a network namespace, where a packet
// filter rule decides which echoes are lost; the other gives it a fake echo client. The sound test
// needs no window and plays into a null device chosen through an environment variable.
void SaveScreenshot(QWidget& Widget, const char* Name)
{
    ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
    const QString Path = QString(HARROWMARK_ARTIFACTS) + "/" + Name;
    ASSERT_TRUE(Widget.grab().save(Path)) << Path.toStdString();
}

// The colour at the middle of the tray's icon.
QColor IconColour(TAlertTray& Tray)
{
    return Tray.Icon().icon().pixmap(32, 32).toImage().pixelColor(16, 16);
}

// Records what the window delivers instead of reaching the desktop.
struct TDeliveries {
    std::vector<std::string> Notifications;
    std::vector<std::string> Sounds;
    void Attach(T_Main& Window)
    {
        // Only the body is kept; the first argument is dropped, so the tests here say nothing
        // about it.
        Window.Notify = [this](const QString&, const QString& Body) { Notifications.push_back(Body.toStdString()); };
        Window.PlaySound = [this](const std::string& Id, const std::string&) { Sounds.push_back(Id); };
    }
};

void SetBox(T_Main& Window, const QString& Name, int Value)
{
    auto* Box = Window.findChild<TNumberBox*>(Name);
    // A missing box ends this helper only, not the test that called it, since a fatal assertion
    // returns from the function it stands in.
    ASSERT_NE(Box, nullptr) << Name.toStdString();
    Box->SetText(QString::number(Value));
}

class WindowAlertsInNamespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here also keeps the test body from running, so the body can rely on Net, Inside
        // and Window being set.
        if (const std::string Why = icmp::testing::NamespacesUnavailable(); !Why.empty()) GTEST_SKIP() << Why;
        if (std::system("command -v nft > /dev/null 2>&1") != 0) GTEST_SKIP() << "nft is not installed";
        Net = std::make_unique<icmp::testing::TNetNamespace>("alerts");
        // The namespace is entered before the window is built, because a socket belongs to the
        // namespace its thread is in when it is opened. Members are destroyed in reverse order, so
        // the window goes before Inside, and Inside before Net.
        Inside = std::make_unique<icmp::testing::TInsideNamespace>(*Net);
        Window = std::make_unique<T_Main>();
        Window->findChild<QCheckBox*>("CheckBox_UpdateDB")->setChecked(false);
        Delivered.Attach(*Window);
        Window->show();
    }

    std::unique_ptr<icmp::testing::TNetNamespace> Net;
    std::unique_ptr<icmp::testing::TInsideNamespace> Inside;
    std::unique_ptr<T_Main> Window;
    TDeliveries Delivered;
};

// The peer loses the 4th to 7th of every 10 echoes. "2 of the last 4 lost"
// is a warning and 4 of 4 critical, so the tray goes green, amber, red,
// amber, green, and each change is notified and sounded once.
TEST_F(WindowAlertsInNamespace, ALossyPeerTakesTheTrayThroughWarningCriticalWarningAndClear)
{
    Net->Exec("nft add table ip t");
    Net->Exec("nft add chain ip t i '{ type filter hook input priority 0; }'");
    // The counter runs from 0 to 9, so 3-6 are the 4th to 7th requests. The type match stands
    // before it: replies also arrive on loopback and would otherwise advance the counter.
    Net->Exec("nft add rule ip t i icmp type echo-request numgen inc mod 10 3-6 drop");
    SetBox(*Window, "Edit_Alert_lost_window", 4);
    SetBox(*Window, "Edit_Alert_lost_warn", 2);
    SetBox(*Window, "Edit_Alert_lost_crit", 4);
    // With raise and clear both at 1, a single outcome is enough to change the level, so the level
    // follows the loss count without delay.
    SetBox(*Window, "Edit_Alert_lost_raise", 1);
    SetBox(*Window, "Edit_Alert_lost_clear", 1);
    Window->findChild<QCheckBox*>("CheckBox_AlertSound")->setChecked(true);
    Window->findChild<QLineEdit*>("Edit1")->setText("127.0.0.1");
    // Long enough that no reply is late on a busy machine; only the dropped wait it out.
    Window->findChild<TNumberBox*>("Edit_TimeOut")->SetText("2000");
    QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);

    std::string Levels;
    for (int I = 0; I < 10; ++I) {
        Window->Timer1().OnTimer();
        const TAlertLevel Level = Window->Tray().Level();
        Levels += Level == TAlertLevel::Ok ? '.' : Level == TAlertLevel::Warning ? 'W'
                                                                                 : 'C';
        EXPECT_EQ(IconColour(Window->Tray()), TAlertTray::Colour(Level)) << "outcome " << I;
        // Outcomes 3 to 6 are the lost ones, so this is the one turn at which all of the last 4
        // are lost.
        if (I == 6) {
            EXPECT_EQ(Window->Tray().ToolTip().toStdString(),
                      "Harrowmark: 127.0.0.1 critical\nALERT critical 4 of the last 4 lost >= 4 on 127.0.0.1");
            auto* Rules = Window->findChild<QAbstractButton*>("Button_AlertRules");
            EXPECT_EQ(Rules->toolTip(), Window->Tray().ToolTip()) << "the ribbon shows the state too";
            EXPECT_EQ(Rules->icon().pixmap(32, 32).toImage().pixelColor(16, 16), TAlertTray::Colour(Level));
            SaveScreenshot(*Window, "alerts-critical.png");
        }
    }
    // Losses among the last 4, turn by turn, are 0 0 0 1 2 3 4 3 2 1. Two or three make a warning,
    // four is critical, and the final 1 is below the warning threshold again.
    EXPECT_EQ(Levels, "....WWCWW.");
    EXPECT_EQ(Window->Tray().ToolTip(), "Harrowmark: 127.0.0.1 ok");
    // The level changes at turns 4, 6, 7 and 9. Turns 5 and 8 stay at warning and deliver nothing.
    ASSERT_EQ(Delivered.Notifications.size(), 4u);
    EXPECT_EQ(Delivered.Notifications[0], "ALERT warning 2 of the last 4 lost >= 2 on 127.0.0.1");
    EXPECT_EQ(Delivered.Notifications[1], "ALERT critical 4 of the last 4 lost >= 4 on 127.0.0.1");
    EXPECT_EQ(Delivered.Notifications[2], "ALERT warning 3 of the last 4 lost >= 2 on 127.0.0.1");
    // The duration that follows depends on the run, so only the start of the text is compared.
    EXPECT_EQ(Delivered.Notifications[3].rfind("CLEAR 1 of the last 4 lost < 2 on 127.0.0.1 after ", 0), 0u)
        << Delivered.Notifications[3];
    EXPECT_EQ(Delivered.Sounds, (std::vector<std::string>{"dialog-warning", "dialog-error", "dialog-warning", "complete"}));
}

class WindowAlerts : public ::testing::Test {
protected:
    WindowAlerts()
    {
        // With the fake client no echo leaves the machine, so these tests need neither a namespace
        // nor privileges for ICMP.
        Window = std::make_unique<T_Main>(std::make_unique<TFakeEchoClient>());
        Delivered.Attach(*Window);
        Window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get(), PatienceMs));
    }
    std::unique_ptr<T_Main> Window;
    TDeliveries Delivered;
};

TEST_F(WindowAlerts, TestAlertGoesThroughEveryDeliveryAndChangesNoState)
{
    const auto Click = [this](const char* Name) {
        QTest::mouseClick(Window->findChild<QAbstractButton*>(Name), Qt::LeftButton);
    };
    // Start is not clicked in this test: the alert names the address in the edit field although
    // nothing is being monitored.
    Window->findChild<QLineEdit*>("Edit1")->setText("192.0.2.7");
    Click("Button_TestAlert");
    EXPECT_EQ(Delivered.Notifications, std::vector<std::string>{"TEST alert from Harrowmark on 192.0.2.7"});
    EXPECT_TRUE(Delivered.Sounds.empty()) << "the sound is off by default";
    Window->findChild<QCheckBox*>("CheckBox_AlertSound")->setChecked(true);
    Click("Button_TestAlert");
    EXPECT_EQ(Delivered.Sounds, std::vector<std::string>{"bell"});
    // And the alert program, with the alert in its environment.
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const std::string Env = (Folder.path() + "/env").toStdString();
    // The space in the file name shows that the path is run whole and not split into words.
    const std::string Script = (Folder.path() + "/on alert").toStdString();
    // The script writes to a .part file and renames it, so the wait below cannot see a
    // half-written result. The pattern lets through KIND, LEVEL and STATE, and sort fixes their
    // order. The temporary stream closes at the end of the statement, before the script is run.
    std::ofstream(Script) << "#!/bin/sh\nenv | grep '^HARROWMARK_ALERT_[LKS]' | sort > '" << Env << ".part' && mv '"
                          << Env << ".part' '" << Env << "'\n";
    std::filesystem::permissions(Script, std::filesystem::perms::owner_all);
    Window->findChild<QLineEdit*>("Edit_AlertProgram")->setText(QString::fromStdString(Script));
    Click("Button_TestAlert");
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(Env); }, PatienceMs));
    std::ifstream Read(Env);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Read), {}),
              "HARROWMARK_ALERT_KIND=test\nHARROWMARK_ALERT_LEVEL=ok\nHARROWMARK_ALERT_STATE=test\n");
    EXPECT_EQ(Window->Tray().Level(), TAlertLevel::Ok);
    EXPECT_EQ(IconColour(Window->Tray()), TAlertTray::Colour(TAlertLevel::Ok));

    // The rules dialog, compact: one line per rule.
    Click("Button_AlertRules");
    TAlertRulesDialog& Rules = Window->AlertRulesDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Rules, PatienceMs));
    EXPECT_LT(Rules.sizeHint().height(), 400);
    SaveScreenshot(Rules, "alert-rules.png");
    Window->findChild<TToolBarPager*>()->Pages()->setCurrentIndex(1);  // Advanced Settings, with the Alerts group
    DeliverQueuedEvents();
    SaveScreenshot(*Window, "alerts-ribbon.png");
    EXPECT_TRUE(Window->AlertRules().empty()) << "every rule is off until given a threshold";
}

TEST_F(WindowAlerts, ClosingHidesToATrayThatIsThereAndTheTrayBringsTheWindowBack)
{
    Window->findChild<QCheckBox*>("CheckBox_HideToTray")->setChecked(true);
    bool Tray = true;
    // The hook holds a reference to the local, so assigning Tray later changes the answer without
    // setting the hook again.
    Window->TrayAvailable = [&Tray] { return Tray; };
    QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);

    // QWidget::close returns false when the close event is ignored, which is how hiding differs
    // from closing here.
    EXPECT_FALSE(Window->close()) << "hidden, not closed";
    EXPECT_FALSE(Window->isVisible());
    EXPECT_TRUE(Window->Timer1().Enabled()) << "monitoring goes on in the tray";
    // Emitting the icon's own signal stands in for a click, so no desktop tray is needed.
    emit Window->Tray().Icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Window->isVisible());

    Tray = false;
    EXPECT_TRUE(Window->close()) << "without a tray to come back from, closing closes";
    // Closing has not destroyed the window, so it can be shown again for the Quit case.
    Window->show();
    Tray = true;
    QMenu* Menu = Window->Tray().Icon().contextMenu();
    ASSERT_NE(Menu, nullptr);
    ASSERT_EQ(Menu->actions().size(), 2);
    EXPECT_EQ(Menu->actions()[1]->text(), "Quit");
    // The box is ticked and the tray is there again, so a plain close would only hide. Quit has to
    // get past that.
    Menu->actions()[1]->trigger();
    EXPECT_FALSE(Window->isVisible()) << "Quit closes for good, also with the tray there";
}

// The theme's sounds played for real, into a sound device that discards
// them (no machine running the tests need have a sound card).
TEST(EventSound, TheThemesAlertSoundsPlayAndAMissingOneIsSaid)
{
    if (!QDir("/usr/share/sounds/freedesktop/stereo").exists()) GTEST_SKIP() << "no sound theme installed";
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const std::string Config = (Folder.path() + "/asound.conf").toStdString();
    std::ofstream(Config) << "pcm.!default { type null }\n";
    ::setenv("ALSA_CONFIG_PATH", Config.c_str(), 1);
    {
        // The player is created after the variable is set and destroyed before it is unset, so
        // ALSA sees the null device for the player's whole life.
        TEventSound Sound;
        for (const char* Id : {"dialog-warning", "dialog-error", "complete", "bell"})
            EXPECT_EQ(Sound.Play(Id, "test"), CA_SUCCESS) << Id;
        // An Id the theme does not have must come back as an error code rather than pass silently.
        EXPECT_EQ(Sound.Play("no-such-sound", "test"), CA_ERROR_NOTFOUND);
    }
    ::unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
}  // namespace harrowmark::app::test
