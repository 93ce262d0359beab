// The desktop window, opened for real on the offscreen platform, driven
// through its controls with a scripted echo client (and the real one against
// 127.0.0.1 when running as root).

#include "app/ProbePeers.h"
#include "app/ControllerFakes.h"
#include "app/gui/EventRounds.h"
#include "icmp/NetNamespace.h"

#include "app/core/NetIcmpEchoClient.h"
#include "app/gui/ErrorReporter.h"
#include "app/gui/LiveChart.h"
#include "app/gui/Main.h"
#include "app/gui/NumberBox.h"
#include "app/gui/RingProgressBar.h"
#include "app/gui/ToolBarPager.h"
#include "icmp/NetAntiFreeze.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace harrowmark::app::test {
namespace {

using icmp::TReplyStatusTypes;

// Each test gets a fresh window on a scripted client. Tests mostly call Timer1().OnTimer()
// themselves, one call for one exchange, so they need not wait for the interval to pass.
class MainWindow : public ::testing::Test {
protected:
    MainWindow()
    {
        auto Fake = std::make_unique<TFakeEchoClient>();
        // The window takes ownership of the client in the next step, so the plain pointer is taken
        // first. It lets a test fill Script and read back what the window asked for, and is valid
        // only while the window keeps the client.
        Client = Fake.get();
        Window = std::make_unique<T_Main>(std::move(Fake));
        // The sink is global and this lambda holds the fixture's address, so the former sink is
        // kept and put back in the destructor.
        PreviousSink = SetErrorSink([this](const std::string& Message) { Reported.push_back(Message); });
        Window->show();
        // show() only asks for the window; waiting for its exposure means that it has been laid
        // out and can be measured and clicked.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get(), PatienceMs));
    }
    // The body runs before any member is destroyed. Reported goes before Window does, so an error
    // raised while the window closes must already reach the former sink and not the lambda that
    // appends to Reported.
    ~MainWindow() override { SetErrorSink(PreviousSink); }

    // Matches both the object name and the type T, so a control of another class under the same
    // name counts as missing. ASSERT cannot be used here, because it needs a function that returns
    // void; the failure is recorded and null is returned.
    template <typename T>
    T* Control(const char* Name)
    {
        T* Found = Window->findChild<T*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    QString Text(const char* Label) { return Control<QLabel>(Label)->text(); }
    void Click(const char* Button) { QTest::mouseClick(Control<QAbstractButton>(Button), Qt::LeftButton); }
    // Puts in the text as it is, so that tests can also try an empty box, surrounding blanks or
    // text that is no number.
    void SetBox(const char* Name, const QString& Value) { Control<TNumberBox>(Name)->SetText(Value); }
    TLiveChart* Chart() { return Control<TLiveChart>("Chart1"); }

    TFakeEchoClient* Client = nullptr;
    std::unique_ptr<T_Main> Window;
    std::vector<std::string> Reported;
    TErrorSink PreviousSink;
};

TEST_F(MainWindow, ShowsEveryControlWithItsTextAndDefault)
{
    EXPECT_EQ(Window->windowTitle(), "Harrowmark");
    EXPECT_EQ(Window->size(), QSize(1016, 661));
    auto* Ribbon = Control<TToolBarPager>("ToolBarPager1");
    EXPECT_EQ(Ribbon->Caption(), "Harrowmark");
    ASSERT_EQ(Ribbon->Pages()->count(), 2);
    EXPECT_EQ(Ribbon->Pages()->tabText(0), "Basic Settings");
    EXPECT_EQ(Ribbon->Pages()->tabText(1), "Advanced Settings");
    EXPECT_EQ(Ribbon->Pages()->currentIndex(), 0);
    EXPECT_EQ(Ribbon->Page(0)->objectName(), "ToolBarPager_PingSettings");
    EXPECT_EQ(Ribbon->Page(1)->objectName(), "ToolBarPager_GraphSettings");
    // The hint serves twice: appended to the ribbon's name it gives the button's object name, such
    // as "ToolBarPager1Close", and it is also the tooltip expected.
    for (const char* Hint : {"Close", "Minimize", "Maximize"}) {
        EXPECT_EQ(Control<QWidget>(qPrintable(QString("ToolBarPager1") + Hint))->toolTip(), Hint);
    }

    const std::pair<const char*, const char*> Buttons[] = {
        {"Button_Start", "Start"},
        {"Button_Stop", "Stop"},
        {"Button5", "Y Asis"},
        {"Button4", "X Asis"},
        {"Button_CreateDB", "Create / Empty Database"},
        {"Button_UpdateApp", "Check Internet for Updates"},
        {"GlowButton1", "Export Database to CSV"},
    };
    for (const auto& [Name, Caption] : Buttons) EXPECT_EQ(Control<QAbstractButton>(Name)->text(), Caption) << Name;

    struct TBox {
        const char* Name;
        std::int32_t Default, Minimum, Maximum;
    };
    // The four axis boxes allow the whole 32-bit range, so negative limits are valid input. Only
    // the three ping boxes have narrower bounds.
    const TBox Boxes[] = {
        {"Edit_Interval", 5000, 1000, 99999},
        {"Edit_TimeOut", 4000, 0, 9999},
        {"Edit_PacketSize", 32, 1, 99},
        {"SpinEdit_Ymin", 0, INT32_MIN, INT32_MAX},
        {"SpinEdit_Ymax", 200, INT32_MIN, INT32_MAX},
        {"SpinEdit_Xmin", 0, INT32_MIN, INT32_MAX},
        {"SpinEdit_Xmax", 600, INT32_MIN, INT32_MAX},
    };
    for (const TBox& Box : Boxes) {
        auto* Number = Control<TNumberBox>(Box.Name);
        EXPECT_EQ(Number->Value(), Box.Default) << Box.Name;
        EXPECT_EQ(Number->Minimum(), Box.Minimum) << Box.Name;
        EXPECT_EQ(Number->Maximum(), Box.Maximum) << Box.Name;
    }
    for (const char* Name : {"CheckBox_UpdateGraph", "CheckBox_UpdateDB", "CheckBox_UpdateMemo", "CheckBox_UpdateVerbose"}) {
        EXPECT_TRUE(Control<QCheckBox>(Name)->isChecked()) << Name;
    }
    EXPECT_EQ(Control<QCheckBox>("CheckBox_UpdateDB")->text(), "Update DB");
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), DefaultHost);

    // Label_Min starts at 1000 and not at 0; the 23 ms reply of a later test brings it down to 23.
    const std::pair<const char*, const char*> Labels[] = {
        {"Label_Sent", "0"},
        {"Label_Received", "0"},
        {"Label_Lost", "0"},
        {"Label_LostPercent", "0"},
        {"Label_Min", "1000"},
        {"Label_Max", "0"},
        {"Label_StartTime", ""},
    };
    for (const auto& [Name, Value] : Labels) EXPECT_EQ(Text(Name), Value) << Name;

    auto* Lower = Control<QTabWidget>("OfficePager1");
    EXPECT_EQ(Lower->tabText(0), "Live Graph");
    EXPECT_EQ(Lower->tabText(1), "Ping Logs");
    EXPECT_EQ(Lower->currentIndex(), 0);
    EXPECT_EQ(Chart()->chart()->title(), "TChart");
    EXPECT_FALSE(Chart()->chart()->legend()->isVisible());
    EXPECT_EQ(Chart()->Bottom()->min(), 0);
    EXPECT_EQ(Chart()->Bottom()->max(), 600);
    EXPECT_EQ(Chart()->Left()->min(), 0);
    EXPECT_EQ(Chart()->Left()->max(), 200);
    EXPECT_EQ(Chart()->Series1()->pen().color(), QColor(Qt::red));
    // The memos are on the second page, which gets its layout only when shown, so the page is
    // brought to the front before the splitter is measured.
    Lower->setCurrentIndex(1);
    auto* Splitter = Control<QSplitter>("Splitter1");
    auto* ErrorMemo = Control<QWidget>("Memo2");
    // The switch of page takes effect over several events. The splitter's sizes count only once
    // the memo is visible and its real width agrees with the size the splitter reports.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ErrorMemo->isVisible() && ErrorMemo->width() == Splitter->sizes().at(1); },
                                PatienceMs));
    EXPECT_EQ(Splitter->sizes().at(1), 508) << "the error memo starts 508 pixels wide";
    EXPECT_EQ(Splitter->sizes().at(0) + Splitter->handleWidth() + 508, Splitter->width()) << "the log memo takes the rest";

    auto* Ring = Control<TRingProgressBar>("RingProgressBar1");
    EXPECT_FALSE(Ring->isEnabled());
    EXPECT_FALSE(Ring->Animating());
}

TEST_F(MainWindow, StartAndStopRunTheTimerAndTheBusyRing)
{
    Control<QLineEdit>("Edit1")->setText("192.0.2.7");
    SetBox("Edit_Interval", "2000");
    // The blanks around the number are dropped, so the client receives 1500. The "x" below is no
    // number at all and gives the packet size box's minimum, 1.
    SetBox("Edit_TimeOut", " 1500 ");
    SetBox("Edit_PacketSize", "x");
    Click("Button_Start");

    EXPECT_TRUE(Window->Timer1().Enabled());
    EXPECT_EQ(Window->Timer1().Interval(), 2000);
    EXPECT_EQ(Client->ReceiveTimeout, 1500);
    EXPECT_EQ(Client->PacketSize, 1) << "a box that reads no number gives its minimum";
    EXPECT_EQ(Window->windowTitle(), "Harrowmark : 192.0.2.7");
    EXPECT_EQ(Control<TToolBarPager>("ToolBarPager1")->Caption(), "Harrowmark : 192.0.2.7");
    EXPECT_FALSE(Text("Label_StartTime").isEmpty());
    auto* Ring = Control<TRingProgressBar>("RingProgressBar1");
    EXPECT_TRUE(Ring->isEnabled());
    Control<TToolBarPager>("ToolBarPager1")->Pages()->setCurrentIndex(1);  // the ring turns only where it shows
    // Read after the change of page, so that a difference can only come from the ring turning
    // while it is visible.
    const int Phase = Ring->Phase();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ring->Phase() != Phase; }, PatienceMs)) << "the ring turns";

    Click("Button_Stop");
    EXPECT_FALSE(Window->Timer1().Enabled());
    EXPECT_FALSE(Ring->isEnabled());
    EXPECT_FALSE(Ring->Animating());

    // An empty box reads as 0 and not as the box's minimum of 1000, unlike a box holding text that
    // is no number. The timer then counts as enabled, which is what the ring follows, but has no
    // tick pending, hence the remaining time of -1.
    SetBox("Edit_Interval", "");
    Click("Button_Start");
    EXPECT_EQ(Window->Timer1().Interval(), 0);
    EXPECT_TRUE(Ring->isEnabled()) << "the timer is enabled, though it never ticks";
    EXPECT_EQ(Window->Timer1().RemainingTime(), -1);
}

TEST_F(MainWindow, OutcomesReachCaptionsMemosGraphAndLabels)
{
    // With this box cleared the outcomes go to the captions, memos, graph and labels without
    // asking for database updates.
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    Control<QLineEdit>("Edit1")->setText("192.0.2.7");
    Click("Button_Start");
    // One entry for each tick: an echo after 23 ms, a timeout, and an error with no reply at all.
    // The timeout's 4000 and 0 return as the last two numbers of its log line; the echo, given no
    // size, is logged with 32.
    Client->Script = {{Reply(TReplyStatusTypes::rsEcho, 23)},
                      {Reply(TReplyStatusTypes::rsTimeOut, 4000, 0, "0.0.0.0", "0.0.0.0")},
                      {{}, "Socket Error # 11001\r\nHost not found.", {}}};
    for (int I = 0; I < 3; ++I) Window->Timer1().OnTimer();

    // The two captions part here. The window title still shows the timeout of the second tick,
    // while the ribbon's caption has moved on to the error of the third.
    EXPECT_EQ(Window->windowTitle(), "Harrowmark : 192.0.2.7 (TimeOut)");
    EXPECT_EQ(Control<TToolBarPager>("ToolBarPager1")->Caption(),
              "Harrowmark : 192.0.2.7 Socket Error # 11001  Host not found.");
    EXPECT_EQ(Control<QPlainTextEdit>("Memo1")->toPlainText(),
              "192.0.2.7 Echo 192.0.2.7 198.51.100.4  23  32\n192.0.2.7 TimeOut 0.0.0.0 0.0.0.0  4000  0");
    // The carriage return and the line feed each become a blank, hence the two blanks, and the
    // message stays on one line of the memo.
    EXPECT_EQ(Control<QPlainTextEdit>("Memo2")->toPlainText(), "Socket Error # 11001  Host not found.");
    // The echo and the timeout each take a place on the bottom axis, at 0 and 1. The error takes
    // none.
    EXPECT_EQ(Chart()->PointCount(), 2u);
    // The timeout is a mark on the top edge, not a line point at 4000 ms.
    EXPECT_EQ(Chart()->Line().Points(), QList<QPointF>{QPointF(0, 23)});
    // The height of 200 is the top of the left axis, not a measured time.
    EXPECT_EQ(Chart()->LossMarks()->points(), QList<QPointF>{QPointF(1, 200)});
    EXPECT_EQ(Chart()->ClippedMarks()->count(), 0);
    // Times come from answered requests only, so the one echo of 23 ms is average, minimum,
    // maximum, median and p95 alike, and a single sample has no jitter. The timeout enters only
    // the loss, 1 of 2.
    EXPECT_EQ(Control<TElidedLabel>("Label_Window")->FullText(),
              "last 2: avg 23.000 min 23.000 max 23.000 med 23.000\np95 23.000 jitter 0.000 ms, loss 50.00%");
    // Two and not three: the exchange that ended in a socket error does not count as sent, so the
    // loss stays at 1 of 2, or 50.00%.
    EXPECT_EQ(Text("Label_Sent"), "2");
    EXPECT_EQ(Text("Label_LostPercent"), "50.00%");
    EXPECT_EQ(Text("Label_Min"), "23");
    EXPECT_TRUE(Reported.empty());
}

TEST_F(MainWindow, AxisButtonsApplyAllFourValuesAndReportARefusal)
{
    // The minimum is applied before the maximum and is checked against the axis as it stands. 700
    // is above the current maximum of 600, so the first step is refused and 1300 is not reached,
    // although 700 to 1300 would be a valid range.
    SetBox("SpinEdit_Xmin", "700");
    SetBox("SpinEdit_Xmax", "1300");
    Click("Button4");
    EXPECT_EQ(Reported, std::vector<std::string>{"Axis Minimum Value must be <= Maximum"});
    EXPECT_EQ(Chart()->Bottom()->min(), 0);
    EXPECT_EQ(Chart()->Bottom()->max(), 600);

    // A minimum of 0 fits under the old maximum, so this round gets 1300 onto the axis. Only then
    // can the minimum of 700 be accepted in the next round.
    SetBox("SpinEdit_Xmin", "0");
    Click("Button5");
    SetBox("SpinEdit_Xmin", "700");
    SetBox("SpinEdit_Ymin", "10");
    // This round gets through X minimum 700, X maximum 1300 and Y minimum 10 and fails at the last
    // step, as 0 is below 10. What was applied before stays, and the left maximum keeps its 200.
    SetBox("SpinEdit_Ymax", "");
    Click("Button4");
    ASSERT_EQ(Reported.size(), 2u);
    EXPECT_EQ(Reported[1], "Axis Maximum Value must be >= Minimum") << "an empty Ymax reads 0, below 10";
    EXPECT_EQ(Chart()->Bottom()->min(), 700);
    EXPECT_EQ(Chart()->Bottom()->max(), 1300);
    EXPECT_EQ(Chart()->Left()->min(), 10) << "the steps before the refused one stay";
    EXPECT_EQ(Chart()->Left()->max(), 200);
}

TEST_F(MainWindow, PointsBeyondTheBottomAxisStayInvisibleUntilTheRangeMoves)
{
    // The values cycle from 0 to 49, inside the left axis, so only the bottom axis with its end at
    // 600 decides which points are drawn.
    for (int I = 0; I < 700; ++I) Window->AddGraphPoint(I % 50);
    EXPECT_EQ(Chart()->PointCount(), 700u);
    // One point past the end, number 601, is kept so that the line runs on to the edge of the
    // plot. All 700 points stay stored, and the wider range below brings the others back without
    // adding them again.
    EXPECT_EQ(Chart()->DrawnCount(), 602) << "points 0 to 601 reach the plot's edge";
    SetBox("SpinEdit_Xmin", "0");
    SetBox("SpinEdit_Xmax", "1300");
    Click("Button4");
    EXPECT_EQ(Chart()->DrawnCount(), 700);
    EXPECT_EQ(Chart()->Line().Points().at(699), QPointF(699, 699 % 50));
}

TEST_F(MainWindow, CtrlClickOnTheRunningRingRaisesTheTestError)
{
    auto* Ring = Control<TRingProgressBar>("RingProgressBar1");
    // Before Start the ring is disabled, and Qt gives a disabled widget no mouse input, so even
    // the right key and button report nothing.
    QTest::mouseClick(Ring, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(Reported.empty()) << "a stopped ring takes no clicks";
    Click("Button_Start");
    QTest::mouseClick(Ring, Qt::LeftButton);
    EXPECT_TRUE(Reported.empty());
    // A double click also sends ordinary presses, so more than one report may arrive. The check
    // therefore looks at the last message and not at how many there are.
    QTest::mouseDClick(Ring, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_FALSE(Reported.empty());
    EXPECT_EQ(Reported.back(), "Error happened");
}

TEST_F(MainWindow, TheWindowStaysResponsiveWhileAnExchangeWaits)
{
    Click("Button_Start");
    // The third member of a script entry is run by the client in the middle of the exchange. It
    // stands for the time in which a real client would be waiting for its reply.
    Client->Script.push_back({Reply(TReplyStatusTypes::rsTimeOut, 4000, 0, "0.0.0.0", "0.0.0.0"), {}, [this] {
                                  // The wait's idle slice: Stop pressed meanwhile must act.
                                  QTimer::singleShot(0, Window.get(), [this] { Click("Button_Stop"); });
                                  // The click above is only queued and runs when events are next
                                  // dispatched. AfterSlice is what the waiting code calls between
                                  // slices of its wait; if it did not dispatch events, Stop would
                                  // not act before the exchange ended. The object must exist for
                                  // this thread while a tick is running.
                                  icmp::TNetAntiFreeze* AntiFreeze = icmp::TNetAntiFreeze::ForCurrentThread();
                                  ASSERT_NE(AntiFreeze, nullptr);
                                  AntiFreeze->AfterSlice(false);
                                  EXPECT_FALSE(Window->Timer1().Enabled()) << "Stop ran during the wait";
                              }});
    // Stop ends the timer but does not discard the exchange under way: its timeout still reaches
    // the title, and no second ping follows.
    Window->Timer1().OnTimer();
    EXPECT_EQ(Client->Pings, 1);
    EXPECT_EQ(Window->windowTitle(), QString("Harrowmark : ") + DefaultHost + " (TimeOut)");
    EXPECT_FALSE(Control<TRingProgressBar>("RingProgressBar1")->isEnabled());
}

TEST_F(MainWindow, ScreenshotOfAWorkingWindow)
{
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    Click("Button_Start");
    for (int I = 0; I < 120; ++I) {
        // Times run from 20 to 109 ms, with 120 added on each fortieth reply. I = 1 gives 57, I =
        // 40 gives 20 + 40 + 120 = 180, and I = 80 gives 220, which lies above the left axis's top
        // of 200.
        Client->Script.push_back({Reply(TReplyStatusTypes::rsEcho, 20 + (I * 37) % 90 + (I % 40 == 0 ? 120 : 0))});
        Window->Timer1().OnTimer();
    }
    EXPECT_EQ(Text("Label_Sent"), "120");
    EXPECT_EQ(Text("Label_Received"), "120");
    EXPECT_EQ(Chart()->PointCount(), 120u);
    ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
    const QString Path = QString(HARROWMARK_ARTIFACTS) + "/main-window.png";
    const QImage Shot = Window->grab().toImage();
    ASSERT_TRUE(Shot.save(Path)) << Path.toStdString();
    // Equal sizes mean one image pixel for each window unit, which the pixel counts below rely on
    // when they use widget coordinates as image positions.
    EXPECT_EQ(Shot.size(), Window->size());
    // The red series is drawn inside the chart, and nowhere else is red.
    const QRect ChartArea(Chart()->mapTo(Window.get(), QPoint(0, 0)), Chart()->size());
    // Counts pixels of exactly pure red, so edges blended with the background are left out.
    // QRect's bottom and right are the last row and column inside the area, hence the <= in both
    // loops.
    const auto RedPixels = [](const QImage& Image, const QRect& Area) {
        int Count = 0;
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
            for (int X = Area.left(); X <= Area.right(); ++X) Count += Image.pixelColor(X, Y) == QColor(Qt::red);
        return Count;
    };
    EXPECT_GT(RedPixels(Shot, ChartArea), 120);
    // The same count over the whole picture as over the chart alone proves that no red lies
    // outside it.
    EXPECT_EQ(RedPixels(Shot, Shot.rect()), RedPixels(Shot, ChartArea));

    Control<TToolBarPager>("ToolBarPager1")->Pages()->setCurrentIndex(1);
    Control<QTabWidget>("OfficePager1")->setCurrentIndex(1);
    auto* Memo = Control<QPlainTextEdit>("Memo1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Memo->isVisible(); }, PatienceMs));
    // Each reply adds one line to the log, so 120 replies make 120 blocks.
    EXPECT_EQ(Memo->blockCount(), 120);
    const QImage Advanced = Window->grab().toImage();
    ASSERT_TRUE(Advanced.save(QString(HARROWMARK_ARTIFACTS) + "/main-window-advanced.png"));
    EXPECT_EQ(RedPixels(Advanced, Advanced.rect()), 0) << "the graph page is hidden behind the logs";
}

// Saves a picture of the window under the artifacts folder.
void SaveScreenshot(QWidget& Window, const char* Name)
{
    // A failed ASSERT leaves only this helper. The failure is recorded, and the calling test
    // carries on with its next line.
    ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
    const QString Path = QString(HARROWMARK_ARTIFACTS) + "/" + Name;
    ASSERT_TRUE(Window.grab().save(Path)) << Path.toStdString();
}

TEST_F(MainWindow, ALongHostAndAnErrorCaptionNeverWidenTheWindow)
{
    // 20 characters, then 220, then 8 make the 248 checked below.
    const std::string Host = "very-long-host-name-" + std::string(220, 'x') + ".example";
    ASSERT_EQ(Host.size(), 248u);
    Control<QLineEdit>("Edit1")->setText(QString::fromStdString(Host));
    Click("Button_Start");
    Client->Script.push_back({{}, "Socket Error # 11001\r\nHost not found.", {}});
    Window->Timer1().OnTimer();
    // A new caption asks for a new layout through a queued event. It has to run before sizes are
    // read, or the test would measure the window as it was before the change.
    DeliverQueuedEvents();

    const QString Caption = QString::fromStdString("Harrowmark : " + Host + " Socket Error # 11001  Host not found.");
    auto* Ribbon = Control<TToolBarPager>("ToolBarPager1");
    EXPECT_EQ(Ribbon->Caption(), Caption);
    // The label holds only the shortened text, while the ribbon's Caption and the label's tooltip
    // keep the full one. Comparing the label with the full caption would therefore fail by design.
    auto* Shown = Control<QLabel>("ToolBarPager1Caption");
    EXPECT_TRUE(Shown->text().startsWith("Harrowmark : very-long-host-name-xxx")) << Shown->text().toStdString();
    EXPECT_TRUE(Shown->text().endsWith(QChar(0x2026))) << "cut with an ellipsis";
    EXPECT_EQ(Shown->toolTip(), Caption);
    EXPECT_EQ(Window->size(), QSize(1016, 661));
    // The current size alone proves too little: a label asking for its full text would raise the
    // smallest width the layout permits, and the user could no longer make the window narrow.
    EXPECT_LE(Window->minimumSizeHint().width(), 1016) << "the window can be as narrow as before";
    for (const char* Hint : {"Close", "Minimize", "Maximize"}) {
        const QWidget* Button = Control<QWidget>(qPrintable(QString("ToolBarPager1") + Hint));
        // Maps the button's right edge into window coordinates; an edge beyond the window's width
        // would mean that the long caption had pushed the button out of view.
        EXPECT_LE(Button->mapTo(Window.get(), QPoint(Button->width(), 0)).x(), Window->width()) << Hint;
    }
    SaveScreenshot(*Window, "long-host-error-caption.png");
}

TEST_F(MainWindow, NothingMovesOrGrowsWhenValuesChange)
{
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    const char* Watched[] = {"Edit1", "Button_Start", "Button_Stop", "Label_StartTime", "ToolBar_Host",
                             "ToolBar_Statistics", "ToolBar_Graph", "Label_Sent", "Label_Max", "Button4"};
    // Positions are taken relative to the window and not to the parent, so a toolbar that moves as
    // a whole is noticed as well as a control that moves inside it.
    const auto Geometries = [&] {
        std::map<std::string, QRect> Found;
        for (const char* Name : Watched) {
            const QWidget* Widget = Control<QWidget>(Name);
            Found[Name] = QRect(Widget->mapTo(Window.get(), QPoint(0, 0)), Widget->size());
        }
        return Found;
    };
    // Layout work left over from showing the window must be finished first, or it would look like
    // a change caused by Start.
    DeliverQueuedEvents();
    const auto Before = Geometries();
    SaveScreenshot(*Window, "before-first-start.png");

    Click("Button_Start");
    Client->Script.push_back({Reply(TReplyStatusTypes::rsEcho, 1234)});
    Window->Timer1().OnTimer();
    // The two extremes of a 32-bit number, the longest texts such a counter can show, are set
    // directly, as no scripted run could reach them.
    Window->SetLabel(TLabel::Sent, "2147483647");
    Window->SetLabel(TLabel::Max, "-2147483648");
    DeliverQueuedEvents();
    EXPECT_FALSE(Text("Label_StartTime").isEmpty());
    for (const char* Name : {"Label_Sent", "Label_Max"}) {
        const auto* Label = Control<QLabel>(Name);
        EXPECT_FALSE(Label->text().endsWith(QChar(0x2026))) << Name << ": the widest counter fits uncut";
        // The label's right edge may touch the left edge of the graph toolbar but not pass it.
        EXPECT_LE(Label->mapTo(Window.get(), QPoint(Label->width(), 0)).x(),
                  Control<QWidget>("ToolBar_Graph")->mapTo(Window.get(), QPoint(0, 0)).x())
            << Name;
    }
    const auto After = Geometries();
    for (const char* Name : Watched) EXPECT_EQ(After.at(Name), Before.at(Name)) << Name;
    SaveScreenshot(*Window, "after-first-start.png");

    auto* Credit = Control<QTextBrowser>("ScrollingCredit1");
    EXPECT_LE(Credit->document()->size().width(), Credit->viewport()->width()) << "the picture fits its box";
    Credit->verticalScrollBar()->setValue(Credit->verticalScrollBar()->maximum());
    SaveScreenshot(*Credit, "credit-picture.png");
}

TEST_F(MainWindow, AnAxisBoxThatReadsNoNumberIsRefusedAndChangesNothing)
{
    struct TCase {
        const char* Box;
        const char* Text;
        const char* Message;
    };
    // The message quotes the text without its outer blanks, so " 12x " is reported as '12x'. The
    // last case consists of digits only but is beyond the 32-bit maximum of 2147483647, and so it
    // counts as no whole number.
    const TCase Cases[] = {
        {"SpinEdit_Xmin", "abc", "X minimum 'abc' is not a whole number"},
        {"SpinEdit_Ymax", " 12x ", "Y maximum '12x' is not a whole number"},
        {"SpinEdit_Ymin", "99999999999", "Y minimum '99999999999' is not a whole number"},
    };
    for (const TCase& Case : Cases) {
        // Valid values that differ from the axes' 0 to 600 and 0 to 200 are set afresh for each
        // case. If a value were applied before the bad box was noticed, the checks below would see
        // it: a bad Y maximum must leave even the X minimum alone. All boxes are thus read before
        // the first is applied, unlike a refused order of limits, which keeps the earlier steps.
        SetBox("SpinEdit_Xmin", "-50");
        SetBox("SpinEdit_Xmax", "300");
        SetBox("SpinEdit_Ymin", "0");
        SetBox("SpinEdit_Ymax", "100");
        SetBox(Case.Box, Case.Text);
        Reported.clear();
        Click("Button4");
        EXPECT_EQ(Reported, std::vector<std::string>{Case.Message}) << Case.Box;
        EXPECT_EQ(Chart()->Bottom()->min(), 0) << Case.Box;
        EXPECT_EQ(Chart()->Bottom()->max(), 600) << Case.Box;
        EXPECT_EQ(Chart()->Left()->max(), 200) << Case.Box;
    }
    // The other two boxes still hold 300 and 100 from the last case, so both ranges are in order
    // and the click is accepted.
    SetBox("SpinEdit_Xmin", "+5");
    SetBox("SpinEdit_Ymin", "");
    Click("Button5");
    EXPECT_EQ(Chart()->Left()->min(), 0) << "an empty box still reads as 0";
    EXPECT_EQ(Chart()->Bottom()->min(), 5) << "whole numbers still read as before";
}

TEST_F(MainWindow, AnOutcomeStaysWithItsHostWhenStartIsPressedDuringTheWait)
{
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    Control<QLineEdit>("Edit1")->setText("192.0.2.7");
    Click("Button_Start");
    // Runs while the first exchange is still waiting, so the host field and the running settings
    // change before its outcome is known.
    Client->Script.push_back({Reply(TReplyStatusTypes::rsTimeOut, 3015, 0, "0.0.0.0", "0.0.0.0"), {}, [this] {
                                  Control<QLineEdit>("Edit1")->setText("127.0.0.1");
                                  Click("Button_Start");
                              }});
    Window->Timer1().OnTimer();
    // The outcome carries the host its exchange began with. If the host were read from the field
    // on completion, this timeout would be logged against an address that had not been asked.
    EXPECT_EQ(Control<QPlainTextEdit>("Memo1")->toPlainText(), "192.0.2.7 TimeOut 0.0.0.0 0.0.0.0  3015  0");
    EXPECT_EQ(Window->windowTitle(), "Harrowmark : 192.0.2.7 (TimeOut)");
    EXPECT_EQ(Client->Host(), "127.0.0.1") << "the next exchange goes to the new host";
}

// The real echo client from the window, inside a namespace of the test's own.
class MainWindowInNamespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves SetUp at once and the test body does not run, so Window stays null.
        if (const std::string Why = icmp::testing::NamespacesUnavailable(); !Why.empty()) GTEST_SKIP() << Why;
        Net = std::make_unique<icmp::testing::TNetNamespace>("gui");
        // The thread enters the namespace before the window is made, so sockets the window opens
        // on this thread belong to the namespace.
        Inside = std::make_unique<icmp::testing::TInsideNamespace>(*Net);
        Window = std::make_unique<T_Main>();
        PreviousSink = SetErrorSink([this](const std::string& Message) { Reported.push_back(Message); });
        Window->findChild<QCheckBox*>("CheckBox_UpdateDB")->setChecked(false);
        Window->show();
    }
    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too. No sink was replaced then, and PreviousSink is
        // empty, so there is nothing to put back.
        if (Window) SetErrorSink(PreviousSink);
    }
    void Start(const QString& Host, const QString& TimeOut)
    {
        Window->findChild<QLineEdit*>("Edit1")->setText(Host);
        Window->findChild<TNumberBox*>("Edit_TimeOut")->SetText(TimeOut);
        QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    }
    QString Memo() { return Window->findChild<QPlainTextEdit*>("Memo1")->toPlainText(); }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // window goes while the thread is still inside the namespace, then the thread leaves, and the
    // namespace itself goes last.
    std::unique_ptr<icmp::testing::TNetNamespace> Net;
    std::unique_ptr<icmp::testing::TInsideNamespace> Inside;
    std::unique_ptr<T_Main> Window;
    std::vector<std::string> Reported;
    TErrorSink PreviousSink;
};

TEST_F(MainWindowInNamespace, ANegativeTimeoutIsRefusedSoASilentHostCannotHangMonitoring)
{
    // Makes the kernel ignore pings, so that loopback becomes a silent host. The setting belongs
    // to the network namespace and leaves the machine's own network as it was.
    Net->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    Start("127.0.0.1", "-1");
    ASSERT_EQ(Reported, std::vector<std::string>{"Timeout must be 0 msecs or more, not -1"});
    EXPECT_FALSE(Window->Timer1().Enabled());
    EXPECT_EQ(Window->windowTitle(), "Harrowmark") << "a refused Start changes nothing";

    // A timeout of 0 is allowed and means a wait of no length, so the limit refuses only negative
    // values. Both rounds must end as timeouts, which gives the 2 lost at the end.
    for (const char* TimeOut : {"0", "300"}) {
        Start("127.0.0.1", TimeOut);
        ASSERT_TRUE(Window->Timer1().Enabled());
        QElapsedTimer Clock;
        Clock.start();
        Window->Timer1().OnTimer();
        EXPECT_LT(Clock.elapsed(), 5000) << TimeOut << ": the given wait, not the default 5000 ms nor forever";
        EXPECT_FALSE(Window->Controller().ExchangeRunning());
        // A timeout has no reply packet, so the size at the end of its log line is 0.
        EXPECT_TRUE(Memo().endsWith("  0")) << Memo().toStdString();
    }
    EXPECT_TRUE(Memo().startsWith("127.0.0.1 TimeOut 0.0.0.0 0.0.0.0  ")) << Memo().toStdString();
    EXPECT_EQ(Window->findChild<QLabel*>("Label_Lost")->text(), "2");
}

TEST_F(MainWindowInNamespace, AnIPv6AddressIsPingedOverIPv6)
{
    // grep -q gives a status other than 0 when loopback has no IPv6 address, and the test is then
    // skipped, since a ping could not succeed.
    if (std::system(("ip -n " + Net->Name() + " -6 addr show dev lo | grep -q '::1'").c_str()) != 0) {
        GTEST_SKIP() << "IPv6 is disabled on this machine";
    }
    Start("::1", "2000");
    Window->Timer1().OnTimer();
    EXPECT_TRUE(Memo().startsWith("::1 Echo ::1 ::1  ")) << Memo().toStdString() << "\n"
                                                         << Window->findChild<QPlainTextEdit*>("Memo2")->toPlainText().toStdString();
    // The same window changes address family with the new host. The counters run on across Start,
    // so the two echoes add up to the 2 received below.
    Start("127.0.0.1", "2000");
    Window->Timer1().OnTimer();
    EXPECT_TRUE(Memo().section('\n', -1).startsWith("127.0.0.1 Echo 127.0.0.1 127.0.0.1  "))
        << "back to IPv4 with the next host\n"
        << Memo().toStdString();
    EXPECT_EQ(Window->findChild<QLabel*>("Label_Received")->text(), "2");
}

TEST_F(MainWindowInNamespace, TheHostFieldTakesATcpTarget)
{
    // The test's thread is in the namespace: the listener is the namespace's.
    const int Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(7001);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    // The connections need not be accepted: the kernel completes the handshake for a listening
    // socket by itself, and that is enough for the probe to report the port as open.
    ASSERT_EQ(::listen(Listener, 8), 0);
    Start("tcp://127.0.0.1:7001", "2000");
    Window->Timer1().OnTimer();
    EXPECT_TRUE(Memo().startsWith("tcp://127.0.0.1:7001 TcpOpen 127.0.0.1 0.0.0.0  ")) << Memo().toStdString();
    EXPECT_TRUE(Window->windowTitle().startsWith("Harrowmark : tcp://127.0.0.1:7001 (TcpOpen ")) << Window->windowTitle().toStdString();
    // Nothing listens on this port, so the kernel refuses the connection at once. The refusal is
    // an answer of a kind but counts as lost, which gives one received and one lost.
    Start("tcp://127.0.0.1:7002", "2000");
    Window->Timer1().OnTimer();
    EXPECT_TRUE(Memo().section('\n', -1).startsWith("tcp://127.0.0.1:7002 TcpRefused 127.0.0.1 0.0.0.0  ")) << Memo().toStdString();
    EXPECT_EQ(Window->windowTitle(), "Harrowmark : tcp://127.0.0.1:7002 (TcpRefused)");
    EXPECT_EQ(Window->findChild<QLabel*>("Label_Received")->text(), "1");
    EXPECT_EQ(Window->findChild<QLabel*>("Label_Lost")->text(), "1");
    ::close(Listener);
}

TEST_F(MainWindowInNamespace, TheStatisticsTellRefusalsFromTimeouts)
{
    // Looks the label up afresh at each call, so every check reads its current text.
    const auto LostCounts = [this] { return Window->findChild<QLabel*>("Label_LostCounts")->text(); };
    Start("127.0.0.1", "2000");
    Window->Timer1().OnTimer();
    EXPECT_EQ(LostCounts(), "") << "nothing lost yet";
    // Nothing listens on the port: the namespace's loopback resets each connect.
    const QString Closed = QString("tcp://127.0.0.1:%1").arg(FreePort());
    Start(Closed, "2000");
    Window->Timer1().OnTimer();
    Window->Timer1().OnTimer();
    EXPECT_EQ(LostCounts(), "Timed out 0, refused 2") << Memo().toStdString();
    // Pings are silenced only now, because the first exchange of this test needed a normal echo to
    // show that the label stays empty without losses.
    Net->Exec("sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    Start("127.0.0.1", "300");
    Window->Timer1().OnTimer();
    // The refusals from the earlier target are kept, so the two parts add up to the 3 in
    // Label_Lost.
    EXPECT_EQ(LostCounts(), "Timed out 1, refused 2") << Memo().toStdString();
    EXPECT_EQ(Window->findChild<QLabel*>("Label_Lost")->text(), "3");
    EXPECT_TRUE(Window->findChild<QLabel*>("Label_LostCounts")->isVisible());
    ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
    EXPECT_TRUE(Window->grab().save(QString(HARROWMARK_ARTIFACTS) + "/main-window-lost-counts.png"));
}

TEST_F(MainWindowInNamespace, TheHostFieldTakesUdpAndHttpTargets)
{
    // Made in the namespace the test's thread is in.
    TUdpPeer Dns(TUdpPeer::TMode::Answer);
    THttpPeer Up(200), Down(503);
    // Word is the status word in the log line and the title. For HTTP it carries the response
    // code, so the two HTTP peers differ only in their port and in that word.
    const struct {
        QString Target, Word;
    } Cases[] = {
        {QString("udp://127.0.0.1:%1").arg(Dns.Port()), "UdpReply"},
        {QString("http://127.0.0.1:%1/").arg(Up.Port()), "Http200"},
        {QString("http://127.0.0.1:%1/").arg(Down.Port()), "Http503"},
    };
    for (const auto& C : Cases) {
        Start(C.Target, "2000");
        Window->Timer1().OnTimer();
        EXPECT_TRUE(Memo().section('\n', -1).startsWith(C.Target + " " + C.Word + " 127.0.0.1 0.0.0.0  "))
            << Memo().toStdString();
        EXPECT_TRUE(Window->windowTitle().startsWith("Harrowmark : " + C.Target + " (" + C.Word))
            << Window->windowTitle().toStdString();
    }
    // The UDP reply and the 200 count as received. The 503 counts as lost although the server did
    // answer, because its code reports a failure.
    EXPECT_EQ(Window->findChild<QLabel*>("Label_Received")->text(), "2");
    EXPECT_EQ(Window->findChild<QLabel*>("Label_Lost")->text(), "1");
    // A kind of target that the probes do not know is reported in the error memo, with the kind
    // named in the message.
    Start("ftp://127.0.0.1/", "2000");
    Window->Timer1().OnTimer();
    EXPECT_NE(Window->findChild<QPlainTextEdit*>("Memo2")->toPlainText().indexOf("unknown probe kind 'ftp'"), -1)
        << Window->findChild<QPlainTextEdit*>("Memo2")->toPlainText().toStdString();
}

TEST(MainWindowLoopback, TheRealClientPingsLoopbackFromTheWindow)
{
    // Unlike the namespace tests this one uses the machine's own loopback, so it needs the rights
    // to open a raw socket there and is skipped without them.
    if (::geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root";
    T_Main Window;
    Window.show();
    Window.findChild<QLineEdit*>("Edit1")->setText("127.0.0.1");
    Window.findChild<QCheckBox*>("CheckBox_UpdateDB")->setChecked(false);
    // The smallest interval the box allows. Here the window's own timer has to tick, as OnTimer is
    // not called by hand, so a short interval keeps the wait short.
    Window.findChild<TNumberBox*>("Edit_Interval")->SetText("1000");
    QTest::mouseClick(Window.findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    auto* Memo = Window.findChild<QPlainTextEdit*>("Memo1");
    // The wait runs the event loop, which lets the timer fire. If no line appears, the error memo
    // is printed, as it may tell why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Memo->toPlainText().isEmpty(); }, PatienceMs))
        << Window.findChild<QPlainTextEdit*>("Memo2")->toPlainText().toStdString();
    EXPECT_TRUE(Memo->toPlainText().startsWith("127.0.0.1 Echo 127.0.0.1 127.0.0.1  ")) << Memo->toPlainText().toStdString();
    // Checked right after the first log line, well before the next tick a second later, so exactly
    // one reply is expected.
    EXPECT_EQ(Window.findChild<QLabel*>("Label_Received")->text(), "1");
}

}  // namespace
}  // namespace harrowmark::app::test
