// The window's additions beside its specified controls, offscreen: loss and
// clipped marks on the live graph, the running statistics line, desktop
// alerts with hysteresis, and the history page over a real log table.
// Screenshots go to the artifacts folder.

#include "app/ControllerFakes.h"
#include "app/LogTableFiles.h"
#include "app/gui/EventRounds.h"
#include "app/gui/ElidedLabel.h"
#include "app/evidence/EvidencePack.h"
#include "app/gui/HistoryPage.h"
#include "app/gui/LiveChart.h"
#include "app/gui/Main.h"
#include "app/gui/PathPage.h"
#include "app/gui/RouteMarks.h"
#include "app/gui/NumberBox.h"
#include "app/gui/TimelinePixels.h"
#include "app/history/HistoryTable.h"
#include "db/engine/file/FileTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace harrowmark::app::test {
namespace {

using icmp::TReplyStatusTypes;

// Runs the main window offscreen on a fake echo client. A test scripts one reply per tick, fires
// the window's timer by hand and then reads the result from widgets found by object name, from the
// pages' accessors or from the pixels of a grabbed picture. The live graph tests feed outcomes
// this way, while the history tests write a log table first, let the page read it and wait until
// reading has ended. Drawing and reading go on in the event loop, so a test has to let events run
// before it looks.
class WindowAdditions : public ::testing::Test {
protected:
    WindowAdditions()
    {
        // The raw pointer is taken before the move, which leaves Fake empty; afterwards the window
        // holds the client and the tests reach its script through Client.
        auto Fake = std::make_unique<TFakeEchoClient>();
        Client = Fake.get();
        Window = std::make_unique<T_Main>(std::move(Fake));
        // Set before any outcome is run, so alerts land in a list the test can count instead of on
        // the desktop.
        Window->Notify = [this](const QString& Summary, const QString& Body) {
            Notifications.push_back(Summary + ": " + Body);
        };
        Window->show();
        // EXPECT and not ASSERT, because gtest's fatal macros return from the function and do not
        // compile in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get(), PatienceMs));
    }

    // Looks for both the object name and the type, so a control of another class counts as missing
    // too. The failure is recorded with the name and the result is then null.
    template <typename T>
    T* Control(const char* Name)
    {
        T* Found = Window->findChild<T*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }

    // click() emits the button's signals before it returns, without mouse events, and does nothing
    // on a disabled button.
    void Click(const char* Name) { Control<QAbstractButton>(Name)->click(); }

    // Runs one tick per outcome: an echo of Ms, or a timeout for a negative Ms.
    void Outcomes(const std::vector<int>& Times)
    {
        for (const int Ms : Times) {
            Client->Script.push_back({Ms < 0 ? Reply(TReplyStatusTypes::rsTimeOut, 4000, 0, "0.0.0.0", "0.0.0.0")
                                             : Reply(TReplyStatusTypes::rsEcho, static_cast<std::uint32_t>(Ms))});
            // Called directly instead of waiting for the interval: hundreds of outcomes take no
            // real time, but the event loop does not run between them either.
            Window->Timer1().OnTimer();
        }
    }

    // A failed ASSERT leaves this function and not the test that called it, so a picture that
    // cannot be saved fails the test but the later checks still run.
    static void Save(QWidget& Widget, const char* Name)
    {
        ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
        ASSERT_TRUE(Widget.grab().save(QString(HARROWMARK_ARTIFACTS) + "/" + Name));
    }

    // The history page on its tab, reading a.example from the table in
    // Folder over the Seconds from 2026-12-14 00:00.
    THistoryPage* ShowHistory(const std::string& Folder, int Seconds)
    {
        // Looked up without Control, so that a missing page comes back as null and the caller's
        // ASSERT ends the test.
        auto* Page = Window->findChild<THistoryPage*>("OfficePager13");
        if (!Page) return nullptr;
        // The page is brought up before its fields are filled, since the host box takes on the
        // monitored host by default and the text set here has to be the last.
        Control<QTabWidget>("OfficePager1")->setCurrentWidget(Page);
        Page->SetFolder(Folder);
        Control<QLineEdit>("Edit_HistoryHost")->setText("a.example");
        const QDateTime Day(QDate(2026, 12, 14), QTime(0, 0));
        Control<QDateTimeEdit>("Edit_HistoryFrom")->setDateTime(Day);
        // Both ends count: with Seconds at 3000 and one row a second, the rows 0 to 3000 are in
        // range, 3001 of them.
        Control<QDateTimeEdit>("Edit_HistoryTo")->setDateTime(Day.addSecs(Seconds));
        // Starts the read and returns while it may still be going on; callers wait for Reading()
        // to turn false before they check anything.
        Click("Button_HistoryShow");
        return Page;
    }

    // Not owned: it points into the client handed to Window and is valid as long as that window
    // lives.
    TFakeEchoClient* Client = nullptr;
    std::unique_ptr<T_Main> Window;
    // One entry for each call of Notify, in order, as "Summary: Body".
    std::vector<QString> Notifications;
};

// Feeds 120 outcomes with losses and slow replies at known places and checks that both become
// marks while the line itself stays free of the timeouts' 4000.
TEST_F(WindowAdditions, LossesAndSlowRepliesAreMarksOnTheTopEdge)
{
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    Click("Button_Start");
    std::vector<int> Times;
    // Lost are 5, 22, 39, 56, 73, 90 and 107, which makes 7. At 450 ms are 7, 36, 65 and 94, which
    // makes 4, none of them also a loss. The others lie between 30 and 69 ms, well inside the
    // axis.
    for (int I = 0; I < 120; ++I) Times.push_back(I % 17 == 5 ? -1 : (I % 29 == 7 ? 450 : 30 + (I * 13) % 40));
    Outcomes(Times);
    DeliverQueuedEvents();  // the graph is refilled on the next pass of the event loop

    auto* Chart = Window->findChild<TLiveChart*>("Chart1");
    ASSERT_NE(Chart, nullptr);
    EXPECT_EQ(Chart->PointCount(), 120u);
    const auto Lost = Chart->LossMarks()->points();
    ASSERT_EQ(Lost.size(), 7);
    // The x of a mark is the number of its outcome, so the remainder shows that the marks sit at
    // the lost outcomes and not merely that there are 7.
    for (const QPointF& P : Lost) {
        EXPECT_EQ(static_cast<int>(P.x()) % 17, 5);
        EXPECT_EQ(P.y(), 200) << "on the top edge";
    }
    EXPECT_EQ(Chart->ClippedMarks()->count(), 4) << "450 ms is above the 200 ms axis";
    for (const QPointF& P : Chart->Line().Points()) EXPECT_LT(P.y(), 4000) << "no timeout on the line";
    EXPECT_TRUE(Control<TElidedLabel>("Label_Window")->FullText().startsWith("last 100: avg "));
    // The last 100 outcomes are 20 to 119. The loss at 5 has dropped out of them, which leaves 6
    // of the 7 and so 6.00%.
    EXPECT_TRUE(Control<TElidedLabel>("Label_Window")->FullText().endsWith("loss 6.00%"));
    Save(*Window, "live-graph-losses.png");
}

// Pixels of the line's red in Image within the columns [Left, Right].
int RedPixelsBetween(const QImage& Image, int Left, int Right)
{
    int Count = 0;
    for (int Y = 0; Y < Image.height(); ++Y) {
        // Both ends are included and clamped to the picture, so a column computed just outside it
        // is harmless; Left beyond Right counts nothing.
        for (int X = std::max(Left, 0); X <= std::min(Right, Image.width() - 1); ++X) {
            const QColor C = Image.pixelColor(X, Y);
            // Limits per channel instead of one exact colour, so pixels that smoothing has shifted
            // slightly from the line's red still count. The comparison adds 1 or 0.
            Count += C.red() > 200 && C.green() < 90 && C.blue() < 90;
        }
    }
    return Count;
}

// The view's column of a point of a chart's series.
int ColumnOf(const QChartView& View, const QPointF& Value, QAbstractSeries* Series)
{
    // Goes from the value to the chart's coordinates, then to the scene and then to the view. The
    // series decides which axes are used. The result serves as a column of the grabbed picture,
    // which holds where one view pixel is one picture pixel.
    return View.mapFromScene(View.chart()->mapToScene(View.chart()->mapToPosition(Value, Series))).x();
}

// After 20 replies at 150 ms, 30 timeouts and 20 replies at 20 ms, the graph
// shows two runs of line with nothing red between them (no slope from 150
// down to 20 that would read as latency falling), and the 30 loss marks.
TEST_F(WindowAdditions, TheLiveLineBreaksAtEveryLoss)
{
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    Click("Button_Start");
    // The outcomes are numbered 0 to 19 at 150 ms, 20 to 49 lost, 50 to 69 at 20 ms, then 70 lost,
    // 71 at 60 ms, 72 lost and 73 at 20 ms. The columns looked up below use these numbers.
    std::vector<int> Times(20, 150);
    Times.insert(Times.end(), 30, -1);
    Times.insert(Times.end(), 20, 20);
    Times.insert(Times.end(), {-1, 60, -1, 20});  // a reply alone between two losses shows as a dot
    Outcomes(Times);
    // Lets the event loop run, so that the graph has taken in the outcomes before it is grabbed.
    QTest::qWait(50);

    auto* Chart = Window->findChild<TLiveChart*>("Chart1");
    ASSERT_NE(Chart, nullptr);
    // The runs are 0 to 19, 50 to 69, 71 alone and 73 alone. The losses are the 30 in the middle
    // plus 70 and 72.
    EXPECT_EQ(Chart->Line().Runs(), 4u);
    EXPECT_EQ(Chart->LossMarks()->count(), 32);
    const QImage Shot = Chart->grab().toImage();
    // The last reply before the timeouts and the first one after them. The loss marks are passed
    // only to name the axes; neither point is a loss.
    const int Before = ColumnOf(*Chart, {19, 150}, Chart->LossMarks());
    const int After = ColumnOf(*Chart, {50, 20}, Chart->LossMarks());
    // Without enough columns between the two, the check for an empty stretch would pass having
    // looked at next to nothing.
    ASSERT_GT(After - Before, 20);
    // Two columns are left out at either end, because the line has a width and reaches a little
    // past its last point.
    EXPECT_EQ(RedPixelsBetween(Shot, Before + 2, After - 2), 0) << "nothing drawn across the timeouts";
    EXPECT_GT(RedPixelsBetween(Shot, 0, Before), 10) << "the replies before are drawn";
    EXPECT_GT(RedPixelsBetween(Shot, After, ColumnOf(*Chart, {69, 20}, Chart->LossMarks())), 10);
    // A run of one point has no segment to draw, so it would vanish from the picture if it were
    // not given a dot.
    const int Alone = ColumnOf(*Chart, {71, 60}, Chart->LossMarks());
    EXPECT_GT(RedPixelsBetween(Shot, Alone - 1, Alone + 1), 0) << "the lone reply is a dot";
    Save(*Window, "live-graph-broken-at-losses.png");
}

// A route change the path page reports while the monitor runs is a dashed
// mark on the live graph between the outcome before it and the one after,
// drawn across the plot in its own colour, and a line in the memo.
TEST_F(WindowAdditions, ARouteChangeIsAMarkOnTheLiveGraphBetweenTwoOutcomes)
{
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    Click("Button_Start");
    // These are outcomes 0 to 19 and the next batch starts at 20, so a change reported in between
    // belongs at 19.5.
    Outcomes(std::vector<int>(20, 150));
    // Handed straight to the page as the old and the new route; no path is traced in this test.
    Window->Path().OnRouteChange("h", {{"10.0.0.1", "10.0.0.9"}, {"10.0.0.1", "10.0.0.7", "10.0.0.9"}});
    Outcomes(std::vector<int>(20, 40));
    QTest::qWait(50);

    auto* Chart = Window->findChild<TLiveChart*>("Chart1");
    ASSERT_NE(Chart, nullptr);
    EXPECT_EQ(Chart->RouteMarks().Positions(), std::vector<double>{19.5});
    EXPECT_TRUE(Control<QPlainTextEdit>("Memo1")->toPlainText().contains(
        "Route changed: 10.0.0.1 10.0.0.9 -> 10.0.0.1 10.0.0.7 10.0.0.9"));
    const QImage Shot = Chart->grab().toImage();
    // Compares with the exact colour, unlike the count of red, so that neither the line nor the
    // loss marks can be taken for a route mark.
    const auto MarkPixels = [&Shot](int Left, int Right) {
        int Count = 0;
        for (int Y = 0; Y < Shot.height(); ++Y) {
            for (int X = std::max(Left, 0); X <= std::min(Right, Shot.width() - 1); ++X) {
                Count += Shot.pixelColor(X, Y) == TRouteMarks::Colour;
            }
        }
        return Count;
    };
    // Just the column is used, so the value 0 for y is arbitrary.
    const int At = ColumnOf(*Chart, {19.5, 0}, Chart->LossMarks());
    EXPECT_GT(MarkPixels(At - 1, At + 1), 50) << "a dashed line down the plot";
    // The columns two and three away from the mark are left unchecked on both sides as a margin.
    // Passing the full width is fine, since MarkPixels clamps it to the last column.
    EXPECT_EQ(MarkPixels(0, At - 4) + MarkPixels(At + 4, Shot.width()), 0) << "only there";
    Save(*Window, "live-graph-route-change.png");
}

// In History one timeout between replies breaks the line there instead of
// drawing a ramp through it.
TEST_F(WindowAdditions, TheHistoryLineBreaksAtEveryLoss)
{
    cairn::testing::TTempFolder Folder;
    {
        // The block ends the table object's life before the page opens the same folder. The other
        // history tests do likewise.
        testing::THistoryTable Table(Folder.Path());
        // One row a second: 0 to 9 at 100 ms, 10 lost and 11 to 20 at 10 ms. The step from 100 to
        // 10 would make a line drawn through the loss a clearly visible ramp.
        Table.Create(21, [](std::size_t I) {
            const bool Lost = I == 10;
            return testing::THistoryRow{testing::DayStart() + static_cast<double>(I) * 1000, "a.example",
                                        Lost ? "TimeOut" : "Echo", Lost ? 4000 : (I < 10 ? 100 : 10)};
        });
    }
    THistoryPage* Page = ShowHistory(Folder.Path(), 60);
    ASSERT_NE(Page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Page->Reading(); }, 60000));
    // The timeout is an outcome too and is counted with the 20 replies.
    EXPECT_EQ(Page->PointCount(), 21u);

    THistoryTimeline& Timeline = Page->Timeline();
    const QImage Shot = Timeline.grab().toImage();
    const auto X = [&](int Second) { return Timeline.XOf(testing::DayStart() + Second * 1000.0); };
    // Four columns are cut off at either side below, so more than 12 between the neighbours of the
    // loss leaves a stretch to look at.
    ASSERT_GT(X(11) - X(9), 12);
    EXPECT_EQ(PixelsIn(Shot, Columns(Timeline, X(9) + 4, X(11) - 4), IsMedian), 0) << "no ramp through the timeout";
    EXPECT_GT(PixelsIn(Shot, Columns(Timeline, 0, X(9) + 1), IsMedian), 10);
    EXPECT_GT(PixelsIn(Shot, Columns(Timeline, X(11) - 1, Shot.width()), IsMedian), 10);
    EXPECT_GT(PixelsIn(Shot, Columns(Timeline, X(10) - 1, X(10) + 1, true), IsLoss), 0) << "the loss is marked";
    // The mark must not spread to the replies after the loss.
    EXPECT_EQ(PixelsIn(Shot, Columns(Timeline, X(11), Shot.width(), true), IsLoss), 0);
    Save(*Window, "history-broken-at-a-loss.png");
}

// A time without rows and a time with lost rows must look different: the first is hatched and
// carries no loss mark, the second is marked and not hatched.
TEST_F(WindowAdditions, TheHistoryLineBreaksAtAGapInTheLogWithoutALossMark)
{
    cairn::testing::TTempFolder Folder;
    {
        testing::THistoryTable Table(Folder.Path());
        // Rows 0 to 19 are seconds 0 to 19. Row 20 is second 600, so nothing is logged for almost
        // ten minutes, and row 59 is second 639. The lost seconds 610 to 615 are rows 30 to 35.
        Table.Create(60, [](std::size_t I) {
            // Not running from 00:00:20 to 00:10:00; 00:10:10 to 00:10:15 lost.
            const double Second = I < 20 ? static_cast<double>(I) : 580.0 + static_cast<double>(I);
            const bool Lost = Second >= 610 && Second < 616;
            return testing::THistoryRow{testing::DayStart() + Second * 1000, "a.example", Lost ? "TimeOut" : "Echo",
                                        Lost ? 4000 : 20 + static_cast<std::int32_t>(I % 5)};
        });
    }
    THistoryPage* Page = ShowHistory(Folder.Path(), 900);
    ASSERT_NE(Page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Page->Reading(); }, 60000));
    ASSERT_EQ(Page->Outages().size(), 1u) << "the losses are one, the gap none";
    THistoryTimeline& Timeline = Page->Timeline();
    const QImage Shot = Timeline.grab().toImage();
    const auto X = [&](int Second) { return Timeline.XOf(testing::DayStart() + Second * 1000.0); };
    // Second 19 is the last reply before the gap and 600 the first after it. Three columns at
    // either side are left to the line's ends.
    EXPECT_GT(PixelsIn(Shot, Columns(Timeline, X(19) + 3, X(600) - 3), IsGap), 500) << "the gap is hatched";
    EXPECT_EQ(PixelsIn(Shot, Columns(Timeline, X(19) + 3, X(600) - 3), IsMedian), 0) << "no line across it";
    EXPECT_EQ(PixelsIn(Shot, Columns(Timeline, X(19) + 3, X(600) - 3, true), IsLoss), 0) << "and no loss mark";
    EXPECT_GT(PixelsIn(Shot, Columns(Timeline, X(610), X(615), true), IsLoss), 0) << "where the losses are";
    EXPECT_EQ(PixelsIn(Shot, Columns(Timeline, X(609) - 1, X(616) + 1), IsGap), 0) << "loss never hatches";
    Save(*Window, "history-gap.png");
}

// History by default shows what is being monitored, up to now: the host box
// follows the monitored host and "To" is the moment Show is pressed, until
// the operator sets either. A host with nothing but losses says that
// nothing was measured.
TEST(HistoryDefaults, TheCurrentSessionOfTheMonitoredHostUpToNow)
{
    // Uses its own window instead of the fixture's, because this one has to be built on a folder
    // with a log table, which must exist before the window does.
    cairn::testing::TTempFolder Folder;
    CreateLogTable(Folder.Path());
    auto Fake = std::make_unique<TFakeEchoClient>();
    TFakeEchoClient& Client = *Fake;
    T_Main Window(std::move(Fake), Folder.Path());
    Window.show();
    // The log opens while events run, so the pings wait for it; their rows are what the page reads
    // later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.LogDatabase()->IsOpen(); }));
    const auto Control = [&](const char* Name) { return Window.findChild<QWidget*>(Name); };
    // Sets the host and presses Start, then runs the outcomes. The second call moves a monitor
    // that was never stopped to another host.
    const auto Ping = [&](const char* Host, const std::vector<int>& Times) {
        static_cast<QLineEdit*>(Control("Edit1"))->setText(Host);
        static_cast<QAbstractButton*>(Control("Button_Start"))->click();
        for (const int Ms : Times) {
            Client.Script.push_back({Ms < 0 ? Reply(TReplyStatusTypes::rsTimeOut, 4000, 0, "0.0.0.0", "0.0.0.0")
                                            : Reply(TReplyStatusTypes::rsEcho, static_cast<std::uint32_t>(Ms))});
            Window.Timer1().OnTimer();
        }
    };
    Ping("198.51.100.9", {-1, -1});
    Ping("192.0.2.7", {12, -1, 14});
    auto* Page = Window.findChild<THistoryPage*>("OfficePager13");
    auto* Host = static_cast<QLineEdit*>(Control("Edit_HistoryHost"));
    auto* To = static_cast<QDateTimeEdit*>(Control("Edit_HistoryTo"));
    auto* Status = static_cast<QLabel*>(Control("Label_HistoryStatus"));
    auto* Statistics = static_cast<QLabel*>(Control("Label_HistoryStatistics"));
    const auto ShowHistory = [&] {
        static_cast<QAbstractButton*>(Control("Button_HistoryShow"))->click();
        return QTest::qWaitFor([&] { return !Page->Reading(); }, 60000);
    };

    // A second earlier than now, as slack for a box that may hold whole seconds only.
    const QDateTime BeforeShow = QDateTime::currentDateTime().addSecs(-1);
    static_cast<QTabWidget*>(Control("OfficePager1"))->setCurrentWidget(Page);
    EXPECT_EQ(Host->text(), "192.0.2.7") << "the host being monitored";
    ASSERT_TRUE(ShowHistory());
    // Rows read counts both hosts, 2 and 3, while outcomes counts the rows of the host asked for.
    EXPECT_EQ(Status->text(), "5 rows read, 3 outcomes");
    EXPECT_TRUE(Statistics->text().contains(": sent 3, lost 1 (33.33%), min/avg/median/p95/p99 ")) << Statistics->text().toStdString();
    // The median of the replies at 12 and 14 ms is 13.00; the lost one has no time to add.
    EXPECT_TRUE(Statistics->text().contains("/13.00/")) << Statistics->text().toStdString();
    EXPECT_GE(To->dateTime(), BeforeShow) << "To shows the moment read up to";
    ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
    EXPECT_TRUE(Window.grab().save(QString(HARROWMARK_ARTIFACTS) + "/history-current-session.png"));

    // The operator's own host stays, also when the page is shown again.
    Host->setText("");
    // Typed key by key because a line edit emits textEdited for typing but not for setText. The
    // box is emptied first, or the keys would be added to the old host.
    QTest::keyClicks(Host, "198.51.100.9");
    // Leaves the page and comes back, the moment at which the default host could overwrite the
    // typed one.
    static_cast<QTabWidget*>(Control("OfficePager1"))->setCurrentIndex(0);
    static_cast<QTabWidget*>(Control("OfficePager1"))->setCurrentWidget(Page);
    EXPECT_EQ(Host->text(), "198.51.100.9");
    ASSERT_TRUE(ShowHistory());
    EXPECT_TRUE(Statistics->text().endsWith(": sent 2, lost 2 (100.00%), no reply, nothing measured"))
        << Statistics->text().toStdString();

    // The operator's own "To" is kept and read.
    const QDateTime HourAgo = QDateTime::currentDateTime().addSecs(-3600);
    // An hour ago lies before all the pings of this test, so the 5 rows are still read but none is
    // in range.
    To->setDateTime(HourAgo);
    ASSERT_TRUE(ShowHistory());
    EXPECT_EQ(Status->text(), "5 rows read, 0 outcomes");
    EXPECT_TRUE(Statistics->text().endsWith(": no outcomes")) << Statistics->text().toStdString();
    // Compared in seconds, since HourAgo carries milliseconds that the box need not keep.
    EXPECT_EQ(To->dateTime().toSecsSinceEpoch(), HourAgo.toSecsSinceEpoch());
}

// Loss alert at 50 % over the last 100, held for 2 outcomes: a link that flaps
// gives one notification when it goes down and one when it is back, however
// often Start is pressed meanwhile; the host before counts for nothing.
TEST_F(WindowAdditions, AFlappingLinkRaisesOneDesktopNotification)
{
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    Click("Button_Start");
    Outcomes({-1, -1, -1, -1});
    EXPECT_TRUE(Notifications.empty()) << "alerts are off by default";
    Control<QLineEdit>("Edit1")->setText("192.0.2.7");

    // The fields are filled before Start is pressed, because Start is what applies them.
    Control<TNumberBox>("Edit_Alert_loss_warn")->SetText("50");
    Control<TNumberBox>("Edit_Alert_loss_raise")->SetText("2");
    Control<TNumberBox>("Edit_Alert_loss_clear")->SetText("2");
    Click("Button_Start");
    // A new window for the new host: losses stay >= 50 % while the link flaps.
    Outcomes({-1, 5, -1, 5, 5, -1, 5, -1, -1});
    // Loss runs 100, 50, 66.67, 50, 40, 50, 42.86, 50 and 55.56 %. The second outcome completes
    // the 2 needed to raise. The dips to 40 and 42.86 % last one outcome each, short of the 2
    // needed to clear, so no second message comes.
    ASSERT_EQ(Notifications.size(), 1u);
    EXPECT_EQ(Notifications[0].toStdString(), "Harrowmark: ALERT warning loss 50.00% >= 50.00% of the last 100 on 192.0.2.7") << "1 of 2 lost";
    Click("Button_Start");
    Outcomes({-1, -1});
    Click("Button_Start");
    Outcomes({-1});
    EXPECT_EQ(Notifications.size(), 1u) << "Start applies the same settings again: " << Notifications.back().toStdString();
    // Enough replies to clear in any case: even if all 12 outcomes since the change of host still
    // count, 8 of them lost, the loss ends at 8 of 32, or 25 %.
    Outcomes(std::vector<int>(20, 5));
    ASSERT_EQ(Notifications.size(), 2u);
    EXPECT_TRUE(Notifications[1].startsWith("Harrowmark: CLEAR loss ")) << Notifications[1].toStdString();
}

TEST_F(WindowAdditions, TheHistoryPageDrawsTheHostsTimesWithLossesAndStatistics)
{
    cairn::testing::TTempFolder Folder;
    {
        testing::THistoryTable Table(Folder.Path());
        Table.Create(4000, testing::GeneratedRow);
    }
    THistoryPage* Page = ShowHistory(Folder.Path(), 3000);
    ASSERT_NE(Page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Page->Reading(); }, PatienceMs));

    // Of the 3001 rows from 0 to 3000, the 429 whose number leaves 3 when divided by 7 are another
    // host's, which leaves 2572.
    EXPECT_EQ(Page->PointCount(), 2572u) << "rows 0 to 3000 of a.example";
    EXPECT_EQ(Control<QLabel>("Label_HistoryStatus")->text(), "4000 rows read, 2572 outcomes");
    int Lost = 0;
    // The expected losses are counted by the rule the rows are made by: every 50th is lost, unless
    // it belongs to the other host. That gives 51, or 1.98 %.
    for (int I = 0; I <= 3000; ++I) Lost += I % 7 != 3 && I % 50 == 49;
    const QString Statistics = Control<QLabel>("Label_HistoryStatistics")->text();
    EXPECT_TRUE(Statistics.startsWith(QString("all 2026-12-14 00:00:00 to 2026-12-14 00:50:00: sent 2572, lost %1 (%2%)")
                                          .arg(Lost)
                                          .arg(100.0 * Lost / 2572, 0, 'f', 2)))
        << Statistics.toStdString();
    const QImage Shot = Page->Timeline().grab().toImage();
    EXPECT_GT(PixelsIn(Shot, Columns(Page->Timeline(), 0, Shot.width(), true), IsLoss), 0);
    Save(*Window, "history-view.png");

    // A folder that was never made. The failure shows at once, so Reading() is checked without
    // waiting.
    Page->SetFolder(Folder.Path() + "missing/");
    Click("Button_HistoryShow");
    EXPECT_FALSE(Page->Reading());
    EXPECT_FALSE(Control<QLabel>("Label_HistoryStatus")->text().isEmpty()) << "the engine's error is shown";
}

TEST_F(WindowAdditions, TheHistoryPageListsTheOutagesAndShowsOneClickedOn)
{
    cairn::testing::TTempFolder Folder;
    {
        testing::THistoryTable Table(Folder.Path());
        Table.Create(4000, [](std::size_t I) {
            testing::THistoryRow Row = testing::GeneratedRow(I);
            // Adds two outages to the generated rows, at seconds 1010 to 1029 and 2510 to 2515,
            // and leaves the host of each row as it was.
            if ((I >= 1010 && I < 1030) || (I >= 2510 && I < 2516)) Row.Status = "TimeOut";
            return Row;
        });
    }
    THistoryPage* Page = ShowHistory(Folder.Path(), 3000);
    ASSERT_NE(Page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Page->Reading(); }, PatienceMs));

    // a.example's rows only (every 7th is b.example's); the every-50th
    // dropped probes are no outages.
    const double Day = testing::DayStart();
    // An outage ends at the host's next reply. Of the 20 rows from 1010, 3 are the other host's,
    // so 17 are lost. All 6 from 2510 are a.example's, but row 2516 is not, so that outage ends at
    // 2517.
    const struct {
        double Start, End;
        std::size_t Lost;
    } Expected[] = {{Day + 1010e3, Day + 1030e3, 17}, {Day + 2510e3, Day + 2517e3, 6}};
    ASSERT_EQ(Page->Outages().size(), 2u);
    auto* List = Control<QListWidget>("List_HistoryOutages");
    ASSERT_EQ(List->count(), 2);
    for (std::size_t I = 0; I < 2; ++I) {
        EXPECT_EQ(Page->Outages()[I].Start, Expected[I].Start);
        EXPECT_EQ(Page->Outages()[I].End, Expected[I].End);
        EXPECT_EQ(Page->Outages()[I].Lost, Expected[I].Lost);
    }
    EXPECT_TRUE(List->item(0)->text().startsWith("2026-12-14 00:16:50  to  2026-12-14 00:17:10   20.0 s   17 lost"))
        << List->item(0)->text().toStdString();

    // The rectangle is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list itself.
    const QRect Second = List->visualItemRect(List->item(1));
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, Second.center());
    // A click shows the outage with 60 seconds before and after it.
    EXPECT_EQ(Page->Timeline().ViewFrom(), Day + (2510 - 60) * 1000.0);
    EXPECT_EQ(Page->Timeline().ViewTo(), Day + (2517 + 60) * 1000.0);
    // The figures of the stretch shown, counted here from the rows made.
    int InSpan = 0, ShownLost = 0;
    // Both ends are in the view: of 128 rows, 18 are the other host's, which leaves 110. Lost are
    // the 6 of the outage and the single rows 2499 and 2549, so 8, or 7.27 %.
    for (std::size_t I = 2510 - 60; I <= 2517 + 60; ++I) {
        if (I % 7 == 3) continue;
        ++InSpan;
        ShownLost += I % 50 == 49 || (I >= 2510 && I < 2516);
    }
    const QString SpanText = Control<QLabel>("Label_HistorySpanStatistics")->text();
    EXPECT_TRUE(SpanText.startsWith(QString("view 2026-12-14 00:40:50 to 2026-12-14 00:42:57: sent %1, lost %2 (%3%)")
                                        .arg(InSpan)
                                        .arg(ShownLost)
                                        .arg(100.0 * ShownLost / InSpan, 0, 'f', 2)))
        << SpanText.toStdString();
    Save(*Window, "history-outage.png");

    // The evidence of that range, and its report's page to look at.
    Page->WriteEvidence(Folder.Path() + "pack");
    // The pack covers all outcomes read, not just the 110 in the view after the click.
    EXPECT_EQ(Control<QLabel>("Label_HistoryStatus")->text(), "Evidence of 2572 outcomes written to " +
                                                                  QString::fromStdString(Folder.Path()) + "pack");
    for (const char* Name : {"rows.csv", "rows.json", "graph.png", "report.pdf"}) {
        EXPECT_GT(QFileInfo(QString::fromStdString(Folder.Path() + "pack/") + Name).size(), 100) << Name;
    }
    QFile Csv(QString::fromStdString(Folder.Path() + "pack/rows.csv"));
    ASSERT_TRUE(Csv.open(QIODevice::ReadOnly));
    // 2572 outcomes and the header, the last line ended like the others.
    EXPECT_EQ(Csv.readAll().count("\r\n"), 2573) << "a header and a line per outcome";
    // The same evidence put together by hand, so that the report can be drawn into an image. The
    // points are rebuilt from the row rule with both outages added.
    TEvidence Shown{"a.example", "192.0.2.7", "monitor.example", Day, Day + 3000e3, {}, Page->Outages()};
    for (std::size_t I = 0; I <= 3000; ++I) {
        const testing::THistoryRow Row = testing::GeneratedRow(I);
        const bool Lost = Row.Status != "Echo" || (I >= 1010 && I < 1030) || (I >= 2510 && I < 2516);
        if (Row.Host == "a.example") Shown.Points.push_back({Row.Stamp, {!Lost, static_cast<double>(Row.MsRoundTripTime)}});
    }
    QImage Report(1122, 1650, QImage::Format_RGB32);  // A4 less its margins at 150 dpi
    Report.fill(Qt::white);
    {
        // The painter has to be gone before the image is saved, hence the block.
        QPainter Painter(&Report);
        DrawEvidenceReport(Painter, Report.rect(), Shown);
    }
    ASSERT_TRUE(Report.save(QString(HARROWMARK_ARTIFACTS) + "/evidence-report-page.png"));

    // The target is a file written above, so no folder can be made there and the page has to say
    // so.
    Page->WriteEvidence(Folder.Path() + "pack/rows.csv");
    EXPECT_TRUE(Control<QLabel>("Label_HistoryStatus")->text().startsWith("Cannot make the folder "));
}

// Eleven and a half days at one ping a second. The graph is drawn while most
// of the table is still unread, and the window keeps answering events
// between slices. Minutes under the sanitizers: run by
// run-history-million-rows.sh, not with the other tests.
TEST_F(WindowAdditions, DISABLED_TheHistoryPageOverAMillionRows)
{
    cairn::testing::TTempFolder Folder;
    {
        testing::THistoryTable Table(Folder.Path());
        Table.Create(1'000'000, testing::GeneratedRow);
    }
    // The million rows span about 11.6 days, so 12 days take in all of them.
    THistoryPage* Page = ShowHistory(Folder.Path(), 12 * 86400);
    ASSERT_NE(Page, nullptr);
    bool DrawnWhileReading = false;
    // Connected after Show was pressed, which is early enough because the first drawing comes once
    // the event loop runs.
    QObject::connect(Page, &THistoryPage::FirstDrawn, [&] { DrawnWhileReading = Page->Reading(); });
    int TimerTicks = 0;
    QTimer Ticker;
    QObject::connect(&Ticker, &QTimer::timeout, [&] { ++TimerTicks; });
    // An interval of 0 fires whenever the loop gets a turn, so the ticks tell whether reading let
    // other events through.
    Ticker.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Page->Reading(); }, 20 * 60000));
    Ticker.stop();

    EXPECT_TRUE(DrawnWhileReading);
    EXPECT_GT(TimerTicks, 10) << "the event loop ran between slices";
    EXPECT_EQ(Control<QLabel>("Label_HistoryStatus")->text(), "1000000 rows read, 857143 outcomes")
        << "all but every 7th row are a.example's";
    EXPECT_TRUE(Control<QLabel>("Label_HistoryStatistics")->text().contains(": sent 857143, lost "));
    // Fewer than 3 bytes per outcome, about 2.5 MB for the 857143 here, so the page cannot be
    // holding a time stamp for each one.
    EXPECT_LT(Page->MemoryBytes(), 3 * Page->PointCount()) << "bytes for all outcomes";
    Save(*Window, "history-view-1000000-rows.png");
}

}  // namespace
}  // namespace harrowmark::app::test
