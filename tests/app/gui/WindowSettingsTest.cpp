// The window's settings kept between runs, in a configuration folder of the
// test's own (XDG_CONFIG_HOME), and the button that puts the defaults back.

#include "app/ControllerFakes.h"
#include "app/gui/AlertRulesDialog.h"
#include "app/gui/Main.h"
#include "app/core/NetIcmpEchoClient.h"
#include "app/gui/NumberBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace harrowmark::app {
namespace {

// Number boxes are looked for first; a name that is no TNumberBox is taken to be a QLineEdit. The
// second lookup is used without a null check, so the name must belong to one of the two kinds.
QString Text(T_Main& Window, const char* Name)
{
    if (auto* Box = Window.findChild<TNumberBox*>(Name)) return Box->text();
    return Window.findChild<QLineEdit*>(Name)->text();
}

bool Checked(T_Main& Window, const char* Name)
{
    return Window.findChild<QCheckBox*>(Name)->isChecked();
}

// The order matters. The test gives these boxes 7, 8, 9 and so on in turn, and its later
// expectations hold the results: Edit_Interval gets 7, Edit_Alert_loss_warn 14 and
// Edit_Alert_run_crit 15. Inserting or moving a name shifts those numbers.
const char* const Boxes[] = {"Edit_Interval", "Edit_TimeOut", "Edit_PacketSize", "SpinEdit_Xmin",
                             "SpinEdit_Xmax", "SpinEdit_Ymin", "SpinEdit_Ymax", "Edit_Alert_loss_warn",
                             "Edit_Alert_run_crit", "Edit_Alert_p95_window", "Edit_Alert_route_renotify"};

TEST(WindowSettings, ASecondRunStartsWithTheFirstRunsSettingsAndDefaultsComeBack)
{
    QTemporaryDir Config;
    ASSERT_TRUE(Config.isValid());
    ::setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);

    QSize DefaultSize;
    std::map<QString, QString> Defaults;
    {
        T_Main First(std::make_unique<test::TFakeEchoClient>());
        DefaultSize = First.size();
        // Read before anything is changed, so the defaults checked after the button is clicked
        // come from a fresh window and not from a copy kept in this test.
        for (const char* Name : Boxes) Defaults[Name] = Text(First, Name);
        First.findChild<QLineEdit*>("Edit1")->setText("kept.example");
        int Value = 7;
        for (const char* Name : Boxes) First.findChild<TNumberBox*>(Name)->SetText(QString::number(Value++));
        First.findChild<QLineEdit*>("Edit_AlertProgram")->setText("/usr/local/bin/page-me");
        First.findChild<QCheckBox*>("CheckBox_UpdateDB")->setChecked(false);
        First.findChild<QCheckBox*>("CheckBox_UpdateVerbose")->setChecked(false);
        // The new size is relative to the default, so it differs from it whatever the default is.
        First.resize(DefaultSize + QSize(40, 30));
        First.WindowSettings().Save(*TWindowSettings::UserStore());
    }
    // Where the user's configuration lives, as a file of its own.
    std::ifstream Stored((Config.path() + "/harrowmark/harrowmark.ini").toStdString());
    const std::string Contents{std::istreambuf_iterator<char>(Stored), std::istreambuf_iterator<char>()};
    EXPECT_NE(Contents.find("Edit1=kept.example"), std::string::npos) << Contents;

    T_Main Second(std::make_unique<test::TFakeEchoClient>());
    Second.WindowSettings().Load(*TWindowSettings::UserStore());
    EXPECT_EQ(Text(Second, "Edit1"), "kept.example");
    int Value = 7;
    // Counts from 7 again over the same list, so a value restored into the wrong box fails under
    // that box's name.
    for (const char* Name : Boxes) EXPECT_EQ(Text(Second, Name), QString::number(Value++)) << Name;
    EXPECT_FALSE(Checked(Second, "CheckBox_UpdateDB"));
    EXPECT_FALSE(Checked(Second, "CheckBox_UpdateVerbose"));
    // This box was not touched in the first window. It tells restoring each box's own state apart
    // from clearing them all.
    EXPECT_TRUE(Checked(Second, "CheckBox_UpdateMemo"));
    EXPECT_EQ(Second.size(), DefaultSize + QSize(40, 30));
    EXPECT_EQ(Second.IntegerSetting(TIntegerSetting::Interval), 7) << "the controller reads what was kept";
    std::vector<std::string> Rules;
    for (const TAlertRule& Rule : Second.AlertRules()) Rules.push_back(AlertRuleText(Rule));
    // The thresholds are the numbers typed above: loss_warn is the eighth box, 7 + 7 = 14, and
    // run_crit the ninth, 7 + 8 = 15. The last two boxes, with 16 and 17, show up in no rule here.
    EXPECT_EQ(Rules, (std::vector<std::string>{"loss:100 warn=14 raise=3 clear=3", "run crit=15 raise=3 clear=3"}))
        << "and so do the alert rules";
    EXPECT_EQ(Second.AlertRulesDialog().Program(), "/usr/local/bin/page-me");

    // Clicked in the window that loaded the kept settings, so every default below has to replace a
    // restored value.
    Second.findChild<QAbstractButton*>("Button_Defaults")->click();
    EXPECT_EQ(Text(Second, "Edit1"), DefaultHost);
    for (const char* Name : Boxes) EXPECT_EQ(Text(Second, Name), Defaults[Name]) << Name;
    EXPECT_TRUE(Checked(Second, "CheckBox_UpdateDB"));
    EXPECT_TRUE(Checked(Second, "CheckBox_UpdateVerbose"));
    EXPECT_EQ(Second.AlertRulesDialog().Program(), "");
    EXPECT_EQ(Second.size(), DefaultSize);

    // A damaged or foreign store changes nothing it cannot read.
    {
        // Truncating drops all that the first window saved, and the block closes the stream so
        // that the text is in the file before the third window loads it.
        std::ofstream Damaged((Config.path() + "/harrowmark/harrowmark.ini").toStdString(), std::ios::trunc);
        Damaged << "[General]\nsize=garbage\nCheckBox_UpdateDB=false\nnot a line\n";
    }
    T_Main Third(std::make_unique<test::TFakeEchoClient>());
    Third.WindowSettings().Load(*TWindowSettings::UserStore());
    EXPECT_EQ(Third.size(), DefaultSize);
    EXPECT_EQ(Text(Third, "Edit1"), DefaultHost);
    // The one readable entry still takes effect: a bad size beside it does not make the whole
    // store be passed over.
    EXPECT_FALSE(Checked(Third, "CheckBox_UpdateDB"));
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace harrowmark::app
