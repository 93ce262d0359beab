// Building T_Main: the controls of the ribbon's two pages and of the tabbed
// lower area, with their names, texts, defaults and ranges, and their
// handlers.

#include "app/core/NetIcmpEchoClient.h"
#include "app/gui/AlertRulesDialog.h"
#include "app/gui/ElidedLabel.h"
#include "app/gui/ErrorReporter.h"
#include "app/gui/HistoryPage.h"
#include "app/gui/LiveChart.h"
#include "app/gui/PathPage.h"
#include "app/gui/Main.h"
#include "app/gui/NumberBox.h"
#include "app/gui/RingProgressBar.h"
#include "app/gui/ScrollingCredit.h"
#include "app/gui/ToolBarPager.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace harrowmark::app {

namespace {

// The four axis boxes offer the whole 32-bit range, so their steps stop only at the ends of the
// type.
constexpr std::int32_t AnyMinimum = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t AnyMaximum = std::numeric_limits<std::int32_t>::max();

// Builds a widget with whatever arguments its constructor takes and gives it an object name.
// ConnectHandlers finds the buttons by these names, so a name changed at one end must change at
// the other. With no parent among the arguments, the widget gets one from the layout, tab widget
// or splitter that takes it in.
template <typename TWidget, typename... TArgs>
TWidget* Named(const char* Name, TArgs&&... Args)
{
    auto* Widget = new TWidget(std::forward<TArgs>(Args)...);
    Widget->setObjectName(Name);
    return Widget;
}

// Changes a copy of the label's font and sets it back. Qt counts only the weight as set by hand,
// so family and size still follow the window once the label is inside it.
QLabel* BoldLabel(const QString& Text, Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* Label = new QLabel(Text);
    QFont Font = Label->font();
    Font.setBold(true);
    Label->setFont(Font);
    Label->setAlignment(Alignment);
    return Label;
}

// Installs the grid on the group's body, and a widget holds one layout at a time. Call this once
// for each group and add its controls to the grid returned.
QGridLayout* GridOf(TToolBar* Group)
{
    auto* Grid = new QGridLayout(Group->Body());
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->setHorizontalSpacing(4);
    Grid->setVerticalSpacing(3);
    return Grid;
}

// The style is a parameter because a free function has no widget to ask; callers pass the
// window's. The expanding width makes buttons stacked in one column equally wide.
QToolButton* CommandButton(const char* Name, const QString& Text, QStyle::StandardPixmap Icon, QStyle* Style)
{
    auto* Button = Named<QToolButton>(Name);
    Button->setText(Text);
    Button->setIcon(Style->standardIcon(Icon));
    Button->setIconSize({16, 16});
    Button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Button->setAutoRaise(true);
    return Button;
}

}  // namespace

// The order counts. The font is set before the ribbon is built, because BuildBasicSettings
// measures label widths with it, and the size before the lower area, because BuildLowerArea
// divides width(). This has to run before ConnectHandlers, which looks up buttons made here.
void T_Main::BuildWindow()
{
    setObjectName("T_Main");
    setWindowTitle("Harrowmark");
    setFont(QFont("Tahoma", 8));
    QPalette White = palette();
    White.setColor(QPalette::Window, Qt::white);
    setPalette(White);
    setAutoFillBackground(true);
    resize(1016, 661);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(BuildRibbon());
    // The stretch of 1 gives the lower area the height the ribbon does not need.
    Layout->addWidget(BuildLowerArea(), 1);
}

// The pager is stored first because the page builders and BuildToolsMenu reach it through the
// field. FitPages follows once both pages have their groups.
QWidget* T_Main::BuildRibbon()
{
    FToolBarPager1 = new TToolBarPager(this);
    BuildBasicSettings(FToolBarPager1->AddPage("ToolBarPager_PingSettings", "Basic Settings"));
    BuildAdvancedSettings(FToolBarPager1->AddPage("ToolBarPager_GraphSettings", "Advanced Settings"));
    FToolBarPager1->FitPages();
    BuildToolsMenu();
    return FToolBarPager1;
}

void T_Main::BuildToolsMenu()
{
    // Beside the page tabs, where the ribbon has room to spare.
    auto* Tools = Named<QToolButton>("Button_Tools");
    Tools->setText("Tools");
    Tools->setPopupMode(QToolButton::InstantPopup);
    Tools->setAutoRaise(true);
    // setMenu does not take ownership, so the button is made the menu's parent and deletes it.
    auto* Menu = new QMenu(Tools);
    QAction* Diagnose = Menu->addAction(style()->standardIcon(QStyle::SP_MessageBoxQuestion), "Diagnose Ping Problems ...");
    Diagnose->setObjectName("Action_Diagnose");
    // Goes through RunHandler, as the button clicks in ConnectHandlers do.
    connect(Diagnose, &QAction::triggered, this, [this] { RunHandler([this] { OpenDiagnosis(); }); });
    Tools->setMenu(Menu);
    FToolBarPager1->Pages()->setCornerWidget(Tools, Qt::TopRightCorner);
}

void T_Main::BuildBasicSettings(QWidget* Page)
{
    QGridLayout* Host = GridOf(FToolBarPager1->AddGroup(Page, "ToolBar_Host", "Host Details", "Host"));
    FEdit1 = Named<QLineEdit>("Edit1", DefaultHost);
    FEdit1->setFrame(false);
    FEdit1->setMinimumWidth(190);
    FEdit1->setStyleSheet("background: #eef2f8;");
    Host->addWidget(FEdit1, 0, 0, 1, 2);
    Host->addWidget(Named<QPushButton>("Button_Start", "Start"), 1, 0);
    Host->addWidget(Named<QPushButton>("Button_Stop", "Stop"), 1, 1);
    Host->addWidget(BoldLabel("Start Time : "), 2, 0);
    // Room for a wide date and time from the start, so the first Start moves nothing.
    const QString WideTime = TQtUserLocale::DateTimeText(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)));
    // The metrics are those of the window's font, so this width holds only if setFont came first.
    // The 4 is a few pixels to spare.
    FValueLabels[TLabel::StartTime] =
        Named<TElidedLabel>("Label_StartTime", fontMetrics().horizontalAdvance(WideTime) + 4);
    Host->addWidget(FValueLabels[TLabel::StartTime], 2, 1);
    Host->setColumnStretch(0, 1);
    Host->setColumnStretch(1, 1);

    TToolBar* StatisticsGroup = FToolBarPager1->AddGroup(Page, "ToolBar_Statistics", "Statistics", "");
    // The running statistics need more room than the counters: the group
    // takes what the page spares.
    FToolBarPager1->GiveSpareWidth(StatisticsGroup);
    QGridLayout* Statistics = GridOf(StatisticsGroup);
    struct TStatistic {
        const char* Caption;
        const char* Name;
        TLabel Label;
    };
    const TStatistic Statistic[] = {
        {"Sent : ", "Label_Sent", TLabel::Sent},
        {"Received : ", "Label_Received", TLabel::Received},
        {"Lost : ", "Label_Lost", TLabel::Lost},
        {"Lost  % : ", "Label_LostPercent", TLabel::LostPercent},
        {"Min : ", "Label_Min", TLabel::Min},
        {"Max : ", "Label_Max", TLabel::Max},
    };
    for (int I = 0; I < 6; ++I) {
        // Fills three rows downwards, then moves right by a caption and value pair: I = 4 (Min)
        // gives row 1 and column 2, with its value in column 3. The loop bound of 6 must match the
        // table's length.
        const int Row = I % 3, Column = I / 3 * 2;
        Statistics->addWidget(BoldLabel(Statistic[I].Caption), Row, Column);
        // Room for any counter, so growing values move nothing.
        FValueLabels[Statistic[I].Label] =
            Named<TElidedLabel>(Statistic[I].Name, std::max(50, fontMetrics().horizontalAdvance("-2147483648") + 4));
        Statistics->addWidget(FValueLabels[Statistic[I].Label], Row, Column + 1);
    }
    // The running statistics of the latest outcomes, in a smaller type under
    // the counters, on two lines held for them from the start.
    FLabel_Window = Named<TElidedLabel>("Label_Window", 0);
    QFont Small = FLabel_Window->font();
    Small.setPointSizeF(Small.pointSizeF() * 0.85);
    FLabel_Window->setFont(Small);
    FLabel_Window->setFixedHeight(2 * QFontMetrics(Small).lineSpacing());
    Statistics->addWidget(FLabel_Window, 3, 0, 1, 5);
    // How the lost outcomes were lost, at the end of the second line: the
    // running statistics leave that end free, and the ribbon has no room
    // for a line more.
    const int CountsWidth = QFontMetrics(Small).horizontalAdvance("Timed out 2147483647, refused 2147483647") + 4;
    FLabel_LostCounts = Named<TElidedLabel>("Label_LostCounts", CountsWidth);
    FLabel_LostCounts->setFont(Small);
    FLabel_LostCounts->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    // Shares its cell with FLabel_Window: row 3, columns 0 to 4. The alignment keeps this label at
    // its own size in the bottom right corner instead of stretching it over the whole cell.
    Statistics->addWidget(FLabel_LostCounts, 3, 0, 1, 5, Qt::AlignRight | Qt::AlignBottom);
    // Beside the counters: the figures the two lines leave out, and the
    // whole run in brief.
    FLabel_Quality = Named<TElidedLabel>("Label_Quality", 0);
    FLabel_Quality->setFont(Small);
    FLabel_Quality->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Statistics->addWidget(FLabel_Quality, 0, 4, 3, 1);
    Statistics->setColumnStretch(4, 1);  // the counters keep their places

    QGridLayout* Graph = GridOf(FToolBarPager1->AddGroup(Page, "ToolBar_Graph", "Graph Settings", "Graph"));
    FSpinEdit_Ymin = Named<TNumberBox>("SpinEdit_Ymin", AnyMinimum, AnyMaximum, 0);
    FSpinEdit_Ymax = Named<TNumberBox>("SpinEdit_Ymax", AnyMinimum, AnyMaximum, 200);
    FSpinEdit_Xmin = Named<TNumberBox>("SpinEdit_Xmin", AnyMinimum, AnyMaximum, 0);
    FSpinEdit_Xmax = Named<TNumberBox>("SpinEdit_Xmax", AnyMinimum, AnyMaximum, 600);
    Graph->addWidget(FSpinEdit_Ymin, 0, 0);
    Graph->addWidget(FSpinEdit_Ymax, 0, 1);
    Graph->addWidget(Named<QPushButton>("Button5", "Y Asis"), 0, 2);
    Graph->addWidget(FSpinEdit_Xmin, 1, 0);
    Graph->addWidget(FSpinEdit_Xmax, 1, 1);
    Graph->addWidget(Named<QPushButton>("Button4", "X Asis"), 1, 2);
    // Applied by Start, as the alert settings are.
    FEdit_SlowThreshold = Named<TNumberBox>("Edit_SlowThreshold", 1, 99999, static_cast<std::int32_t>(DefaultSlowThresholdMs));
    Graph->addWidget(BoldLabel("Slow > ", Qt::AlignRight | Qt::AlignVCenter), 2, 0);
    Graph->addWidget(FEdit_SlowThreshold, 2, 1);
    Graph->addWidget(new QLabel("msecs"), 2, 2);
}

void T_Main::BuildAdvancedSettings(QWidget* Page)
{
    QGridLayout* Status = GridOf(FToolBarPager1->AddGroup(Page, "ToolBar_Status", "Monitoring Status", ""));
    // Disabled by its own constructor, so it is grey and takes no clicks until something enables
    // it.
    FRingProgressBar1 = Named<TRingProgressBar>("RingProgressBar1");
    Status->addWidget(FRingProgressBar1, 0, 0, Qt::AlignCenter);

    QGridLayout* Ping = GridOf(FToolBarPager1->AddGroup(Page, "ToolBar_Ping", "Advanced Ping Settings", ""));
    struct TSetting {
        const char* Caption;
        const char* Name;
        TIntegerSetting Setting;
        std::int32_t Minimum, Maximum, Default;
        const char* Unit;
    };
    // Each row carries the step range and the opening value: the interval opens at 5000 and steps
    // between 1000 and 99999. A further setting needs a row here, a TIntegerSetting value and a
    // higher bound in the loop below.
    const TSetting Settings[] = {
        {"Interval : ", "Edit_Interval", TIntegerSetting::Interval, 1000, 99999, 5000, "msecs"},
        {"Timeout : ", "Edit_TimeOut", TIntegerSetting::TimeOut, 0, 9999, 4000, "msecs"},
        {"Bytes : ", "Edit_PacketSize", TIntegerSetting::PacketSize, 1, 99, 32, ""},
    };
    for (int Row = 0; Row < 3; ++Row) {
        const TSetting& Setting = Settings[Row];
        Ping->addWidget(BoldLabel(Setting.Caption, Qt::AlignRight | Qt::AlignVCenter), Row, 0);
        FSettings[Setting.Setting] = Named<TNumberBox>(Setting.Name, Setting.Minimum, Setting.Maximum, Setting.Default);
        Ping->addWidget(FSettings[Setting.Setting], Row, 1);
        Ping->addWidget(new QLabel(Setting.Unit), Row, 2);
    }

    QGridLayout* Logging = GridOf(FToolBarPager1->AddGroup(Page, "ToolBar_Logging", "Logging Options", "Logging"));
    struct TBox {
        const char* Name;
        const char* Text;
        TCheckBox Box;
    };
    const TBox Boxes[] = {
        {"CheckBox_UpdateGraph", "Update Graph", TCheckBox::UpdateGraph},
        {"CheckBox_UpdateDB", "Update DB", TCheckBox::UpdateDB},
        {"CheckBox_UpdateMemo", "Update Memo", TCheckBox::UpdateMemo},
        {"CheckBox_UpdateVerbose", "Update Verbose", TCheckBox::UpdateVerbose},
    };
    // One column: the page is too narrow for all its groups with two.
    Logging->setVerticalSpacing(0);
    // Every box starts ticked. The Box value ties each control to its key, so reordering the table
    // only moves boxes on the page; the bound of 4 must follow the table's length.
    for (int I = 0; I < 4; ++I) {
        FCheckBoxes[Boxes[I].Box] = Named<QCheckBox>(Boxes[I].Name, Boxes[I].Text);
        FCheckBoxes[Boxes[I].Box]->setChecked(true);
        Logging->addWidget(FCheckBoxes[Boxes[I].Box], I, 0);
    }

    BuildAlertSettings(Page);

    QGridLayout* Commands = GridOf(FToolBarPager1->AddGroup(Page, "ToolBar_Commands", "Command Buttons", "Commands"));
    Commands->setVerticalSpacing(0);
    Commands->addWidget(CommandButton("Button_CreateDB", "Create / Empty Database", QStyle::SP_DriveHDIcon, style()), 0, 0);
    Commands->addWidget(CommandButton("Button_UpdateApp", "Check Internet for Updates", QStyle::SP_BrowserReload, style()), 1, 0);
    Commands->addWidget(CommandButton("GlowButton1", "Export Database to CSV", QStyle::SP_DialogSaveButton, style()), 2, 0);
    Commands->addWidget(CommandButton("Button_Defaults", "Defaults", QStyle::SP_DialogResetButton, style()), 3, 0);

    QGridLayout* About = GridOf(FToolBarPager1->AddGroup(Page, "ToolBar_About", "About", "About"));
    auto* Credit = Named<TScrollingCredit>("ScrollingCredit1");
    Credit->setFixedSize(180, 80);
    About->addWidget(Credit, 0, 0);
}

void T_Main::BuildAlertSettings(QWidget* Page)
{
    QGridLayout* Alerts = GridOf(FToolBarPager1->AddGroup(Page, "ToolBar_Alerts", "Alerts", "Alerts"));
    Alerts->setVerticalSpacing(0);
    // The rules are many boxes: they live in a dialog of their own, a child
    // of the window, where the kept settings find them too.
    FAlertRules = new TAlertRulesDialog(this);
    // The rules button's disc shows the alerts' state, as the tray's does.
    FButton_AlertRules = CommandButton("Button_AlertRules", "Rules...", QStyle::SP_FileDialogDetailedView, style());
    Alerts->addWidget(FButton_AlertRules, 0, 0);
    Alerts->addWidget(CommandButton("Button_TestAlert", "Test alert", QStyle::SP_MessageBoxWarning, style()), 1, 0);
    // Both boxes start unticked, unlike the logging ones. closeEvent hides the window only if
    // "Close to tray" is ticked, a tray is available and no quit is under way; otherwise the
    // window closes and the log table is closed with it.
    FCheckBox_AlertSound = Named<QCheckBox>("CheckBox_AlertSound", "Sound");
    FCheckBox_HideToTray = Named<QCheckBox>("CheckBox_HideToTray", "Close to tray");
    FCheckBox_HideToTray->setToolTip("Closing the window hides it to the tray icon, where it goes on monitoring");
    Alerts->addWidget(FCheckBox_AlertSound, 2, 0);
    Alerts->addWidget(FCheckBox_HideToTray, 3, 0);
}

// Tabs stand in the order of the addTab calls, so inserting one shifts the index of those after
// it.
QWidget* T_Main::BuildLowerArea()
{
    FOfficePager1 = Named<QTabWidget>("OfficePager1", this);

    auto* GraphPage = Named<QWidget>("OfficePager11");
    auto* GraphLayout = new QVBoxLayout(GraphPage);
    GraphLayout->setContentsMargins(0, 0, 0, 0);
    FChart1 = new TLiveChart(GraphPage);
    GraphLayout->addWidget(FChart1);
    FOfficePager1->addTab(GraphPage, "Live Graph");

    auto* LogPage = Named<QWidget>("OfficePager12");
    auto* LogLayout = new QVBoxLayout(LogPage);
    LogLayout->setContentsMargins(0, 0, 0, 0);
    FSplitter1 = Named<QSplitter>("Splitter1", Qt::Horizontal, LogPage);
    FMemo1 = Named<QPlainTextEdit>("Memo1");
    FMemo2 = Named<QPlainTextEdit>("Memo2");
    // The order of this list makes FMemo1 index 0 of the splitter and FMemo2 index 1, which the
    // stretch factors and sizes below rely on.
    for (QPlainTextEdit* Memo : {FMemo1, FMemo2}) {
        Memo->setReadOnly(true);
        // A line a ping would otherwise keep an undo step each, for ever.
        Memo->setUndoRedoEnabled(false);
        // Keeps each logged line on one row; a long one is reached by scrolling sideways.
        Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        FSplitter1->addWidget(Memo);
    }
    // With the bar there from the start, the visible width does not shrink when the log first
    // overflows.
    FMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The error memo starts 508 pixels wide; the log memo takes what the
    // window gives or takes.
    FSplitter1->setStretchFactor(0, 1);
    FSplitter1->setStretchFactor(1, 0);
    // width() is the window's, already set by BuildWindow: 1016 - 508 leaves 508 for the log memo,
    // so the two start equal.
    FSplitter1->setSizes({width() - 508, 508});
    LogLayout->addWidget(FSplitter1);
    FOfficePager1->addTab(LogPage, "Ping Logs");

    FHistory = Named<THistoryPage>("OfficePager13");
    FOfficePager1->addTab(FHistory, "History");

    FPath = Named<TPathPage>("OfficePager14");
    FOfficePager1->addTab(FPath, "Path");
    return FOfficePager1;
}

// Wires the named buttons, the timer and the ring to their handlers. The controls must exist by
// now: findChild gives null for a name nobody carries, and that click would then do nothing. Call
// it once, since a second call would run each handler twice a click and wrap the timer's handler
// again.
void T_Main::ConnectHandlers()
{
    const auto OnClick = [this](const char* Name, auto Handler) {
        auto* Button = findChild<QAbstractButton*>(Name);
        // The handler is captured by value because the parameter is gone when OnClick returns,
        // long before the first click. With the window as context object, the connection ends when
        // the window does.
        connect(Button, &QAbstractButton::clicked, this, [Handler] { RunHandler(Handler); });
    };
    OnClick("Button_Start", [this] {
        // The rules go to the controller before Start, so a run that begins has the current ones
        // from its first exchange.
        FController->SetAlertRules(AlertRules());
        FController->Button_StartClick();
        // After Start, which changes nothing when it refuses.
        FController->SetSlowThreshold(std::max(1, FEdit_SlowThreshold->Value()));
    });
    OnClick("Button_Stop", [this] { FController->Button_StopClick(); });
    OnClick("Button_AlertRules", [this] {
        // show() alone does nothing for a dialog already open; raise() then brings it out from
        // behind other windows.
        FAlertRules->show();
        FAlertRules->raise();
    });
    OnClick("Button_TestAlert", [this] { TestAlert(); });
    OnClick("Button4", [this] { Button4Click(); });
    OnClick("Button5", [this] { Button4Click(); });
    OnClick("Button_UpdateApp", [this] { Button_UpdateAppClick(); });
    OnClick("Button_CreateDB", [this] { Button_CreateDBClick(); });
    OnClick("GlowButton1", [this] { GlowButton1Click(); });
    // The tick runs the controller, which shows the errors of an exchange
    // itself; anything else goes to the application-wide handler.
    FTimer1.OnTimer = [Tick = FTimer1.OnTimer] { RunHandler(Tick); };
    // The ring reports a double click as two Clicked signals, so this handler runs for each press,
    // with the modifier keys held at that moment.
    connect(FRingProgressBar1, &TRingProgressBar::Clicked, this,
            [this](Qt::KeyboardModifiers Modifiers) { RunHandler([&] { RingProgressBar1DblClick(Modifiers); }); });
}

}  // namespace harrowmark::app
