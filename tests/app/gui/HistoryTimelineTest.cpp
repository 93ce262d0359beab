// The History page's timeline offscreen over log tables the tests fill: a
// year (at one probe per ten minutes, so the table is made quickly) panned,
// zoomed and selected, the band on a log scale with the alert level and
// route changes, single probes at a minute's zoom, and a reading while
// another process appends to the table. Screenshots go to the artifacts
// folder.

#include "app/core/RouteLog.h"
#include "app/gui/EventRounds.h"
#include "app/gui/HistoryPage.h"
#include "app/gui/TimelinePixels.h"
#include "app/history/HistoryTable.h"
#include "app/history/RangeStatistics.h"
#include "db/components/CairnTable.h"
#include "db/components/Field.h"
#include "db/engine/data/ByteCoding.h"
#include "db/engine/file/FileTestSupport.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QProcess>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace harrowmark::app::test {
namespace {

// Time stamps here are doubles counting milliseconds, so a day is 86,400,000. Whole milliseconds
// of this size are exact in a double, which lets the tests compare stamps with ==.
constexpr double Minute = 60e3, Day = 86400e3;
// 144 probes of ten minutes make a day, so the table has 52,560 rows. With the skipped week they
// reach over 372 days, the last one at 2027-01-07 23:50.
constexpr std::size_t YearSteps = 365 * 144;  // one probe per ten minutes

// A year from 2026-01-01: a week not logged from day 100, a slow month from
// day 150 (80 to 99 ms), an outage of two hours on day 200, every 97th probe
// lost; 15 to 34 ms otherwise.
testing::THistoryRow YearRow(std::size_t I)
{
    // DayStart() is 2026-12-14, the 348th day of its year, so 347 days back is the first of
    // January.
    const double Start = testing::DayStart() - 347 * Day;  // 2026-01-01
    // From row 14,400 on, a week is added to the stamp: row 14,399 is day 99 at 23:50 and the next
    // row is day 107 at 00:00. The gap lies in the stamps alone; the row numbers run on.
    const double Stamp = Start + static_cast<double>(I) * 10 * Minute + (I >= 100 * 144 ? 7 * Day : 0);
    const std::size_t DayOf = I / 144 + (I >= 100 * 144 ? 7 : 0);
    // Steps 60 to 71 of a day are 10:00 to 11:50, twelve probes. The outage is chosen by calendar
    // day: day 200 is the 193rd block of 144 rows, since the week without rows is counted in
    // DayOf.
    const bool Lost = I % 97 == 0 || (DayOf == 200 && I % 144 >= 60 && I % 144 < 72);
    // 7 and 20 share no factor, so twenty rows running take each value from 0 to 19 once. That
    // keeps the median steady and the two ranges apart: 15 to 34 ms and 80 to 99 ms.
    const auto Ms = static_cast<std::int32_t>((DayOf >= 150 && DayOf < 180 ? 80 : 15) + I * 7 % 20);
    return {Stamp, "a.example", Lost ? "TimeOut" : "Echo", Lost ? 4000 : Ms};
}

double YearStart() { return YearRow(0).Stamp; }

// The ASSERT macros need a function returning void, and a failure leaves only this helper: the
// test is marked as failed but goes on after the call.
void Save(QWidget& Widget, const char* Name)
{
    ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
    ASSERT_TRUE(Widget.grab().save(QString(HARROWMARK_ARTIFACTS) + "/" + Name));
}

// A page reading a.example from Folder over [From, To] (QDateTime local).
class HistoryTimelinePage : public ::testing::Test {
protected:
    // Fills the page as a user would and waits for the end of the reading, so the tests can look
    // at points and pixels straight after. The folder, host and range have to be set before
    // Page.Show(), which reads with them. A failed wait returns from here only, not from the
    // calling test.
    void Show(const std::string& Folder, const QDateTime& From, const QDateTime& To)
    {
        // The fixed size gives the pixel positions in the tests, such as a drag from 300 to 800, a
        // place on the timeline.
        Page.resize(1100, 620);
        Page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Page, PatienceMs));
        Page.SetFolder(Folder);
        Page.findChild<QLineEdit*>("Edit_HistoryHost")->setText("a.example");
        Page.findChild<QDateTimeEdit*>("Edit_HistoryFrom")->setDateTime(From);
        Page.findChild<QDateTimeEdit*>("Edit_HistoryTo")->setDateTime(To);
        Page.Show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Page.Reading(); }, 10 * PatienceMs));
    }
    QString Text(const char* Label) { return Page.findChild<QLabel*>(Label)->text(); }
    // Sends the event directly to the timeline, at mid-height of the plot. One notch is an angle
    // of 120 in Qt's units; positive notches zoom in. sendEvent returns after the event is
    // handled, so the new view can be read at once.
    void Wheel(int X, int Notches)
    {
        THistoryTimeline& T = Page.Timeline();
        const QPointF At(X, T.PlotArea().center().y());
        QWheelEvent Event(At, T.mapToGlobal(At), {}, {0, 120 * Notches}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&T, &Event);
    }
    // Moves in steps of ten pixels as a hand would, instead of one jump. The loop ends only when X
    // meets ToX exactly, so the distance must be a multiple of ten: 700 to 500 takes twenty steps,
    // and the move after the loop makes the last one.
    void Drag(int FromX, int ToX, Qt::KeyboardModifiers Keys)
    {
        THistoryTimeline& T = Page.Timeline();
        const int Y = T.PlotArea().center().y();
        QTest::mousePress(&T, Qt::LeftButton, Keys, {FromX, Y});
        for (int X = FromX; X != ToX; X += ToX > FromX ? 10 : -10) QTest::mouseMove(&T, {X, Y});
        QTest::mouseMove(&T, {ToX, Y});
        QTest::mouseRelease(&T, Qt::LeftButton, Keys, {ToX, Y});
    }

    // Google Test builds the fixture anew for each test, so no view, selection or alert level
    // carries over.
    THistoryPage Page;
};

TEST_F(HistoryTimelinePage, AYearPansZoomsAndSelectsWithFiguresOfTheSelection)
{
    // The block below ends the lives of the table and the route log before the page opens the same
    // folder.
    cairn::testing::TTempFolder Folder;
    {
        testing::THistoryTable Table(Folder.Path());
        Table.Create(YearSteps, YearRow);
        TRouteLog Routes(Folder.Path());
        Routes.Open();
        Routes.Append("a.example", {{"192.0.2.1", "192.0.2.9"}, {"192.0.2.1", "198.51.100.1", "192.0.2.9"}});
    }
    // 60 ms lies between the 34 ms at most of the usual days and the 80 ms at least of the slow
    // month, so the alert line is drawn clear of both.
    Page.SetAlertLevel(60);
    Show(Folder.Path(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QDateTime(QDate(2027, 1, 8), QTime(0, 0)));
    ASSERT_EQ(Page.PointCount(), YearSteps);
    THistoryTimeline& T = Page.Timeline();
    // The bound comes to 410,240 bytes for the 52,560 outcomes: four bytes for each and a fixed
    // 200,000 for the rest.
    EXPECT_LT(Page.MemoryBytes(), 4 * YearSteps + 200'000) << "a few bytes an outcome";
    // At this pace the steps of ten minutes are no gaps: the two hours lost are an outage.
    const auto Outage = std::find_if(Page.Outages().begin(), Page.Outages().end(),
                                     [](const TOutage& O) { return O.Start == YearStart() + 200 * Day + 10 * 3600e3; });
    ASSERT_NE(Outage, Page.Outages().end());
    // An outage ends at the first answered probe after it, 12:00, and not at the last lost one,
    // 11:50.
    EXPECT_EQ(Outage->End, YearStart() + 200 * Day + 12 * 3600e3);
    EXPECT_EQ(Outage->Lost, 12u);

    // The whole year: the unlogged week hatched, the slow month higher, the alert line, the route change.
    QImage Shot = T.grab().toImage();
    // Turns days since the start of the year into a pixel column of the view as it is at the call.
    // After a zoom or a pan the same day gives another column, so a position needed later is kept
    // in a variable.
    const auto X = [&](double Days) { return T.XOf(YearStart() + Days * Day); };
    // The week without rows runs from day 100 to day 107. Staying a day inside at both ends keeps
    // the line beside the gap out of the count.
    EXPECT_GT(PixelsIn(Shot, Columns(T, X(101), X(106)), IsGap), 100) << "the week not logged";
    EXPECT_EQ(PixelsIn(Shot, Columns(T, X(101), X(106)), IsMedian), 0);
    EXPECT_GT(PixelsIn(Shot, Columns(T, X(20), X(90)), IsThreshold), 20) << "the alert level at 60 ms";
    // Pixel rows grow downwards, so 100 ms is the top edge and 75 ms the bottom one. The rectangle
    // holds the 80 to 99 ms of the slow month and stays two days inside it; the same heights over
    // days 20 to 90 must hold no median.
    const QRect SlowBand(X(152), T.YOf(100), X(178) - X(152), T.YOf(75) - T.YOf(100));
    EXPECT_GT(PixelsIn(Shot, SlowBand, IsMedian), 20) << "the slow month's median near 90 ms";
    EXPECT_EQ(PixelsIn(Shot, QRect(X(20), T.YOf(100), X(90) - X(20), T.YOf(75) - T.YOf(100)), IsMedian), 0);
    Save(Page, "history-year.png");

    // Five notches in about the pointer keep the time under it where it was.
    const int Pointer = X(180);
    // Both values are taken before the zoom, as the checks below compare the new view with them.
    const double Under = T.StampAt(Pointer), Span = T.ViewTo() - T.ViewFrom();
    Wheel(Pointer, 5);
    // Each notch divides the span by 1.25, so five leave 0.32768 of it: 100 days would become
    // 32.768.
    EXPECT_NEAR(T.ViewTo() - T.ViewFrom(), Span * std::pow(1.25, -5), 1);
    // A pixel stands for a stretch of time, so the time under the pointer is held only to within
    // two pixels of the new view.
    EXPECT_NEAR(T.StampAt(Pointer), Under, 2 * (T.ViewTo() - T.ViewFrom()) / T.PlotArea().width());
    // A pinch of a touchpad opening by half zooms in as much.
    const double Pinched = T.ViewTo() - T.ViewFrom();
    const QPointF At(Pointer, T.PlotArea().center().y());
    // The gesture carries the change of scale, not the scale: 0.5 means 1 + 0.5, so the span is
    // divided by 1.5.
    QNativeGestureEvent Pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, At, At,
                              T.mapToGlobal(At), 0.5, {});
    QCoreApplication::sendEvent(&T, &Pinch);
    EXPECT_NEAR(T.ViewTo() - T.ViewFrom(), Pinched / 1.5, 1);
    // A drag of 200 pixels to the left moves the view 200 pixels' worth later.
    const double Before = T.ViewFrom(), PerPixel = (T.ViewTo() - T.ViewFrom()) / T.PlotArea().width();
    Drag(700, 500, Qt::NoModifier);
    EXPECT_NEAR(T.ViewFrom() - Before, 200 * PerPixel, PerPixel);
    // Without Shift a drag pans only and must leave no selection behind.
    EXPECT_FALSE(T.Selection());
    Save(Page, "history-year-zoomed-panned.png");

    // A selection by Shift+drag, its figures against ones counted here.
    Drag(300, 800, Qt::ShiftModifier);
    ASSERT_TRUE(T.Selection());
    const auto [From, To] = *T.Selection();
    // The figures are worked out again from YearRow, without the page's store or its statistics,
    // so an error there cannot hide in both.
    TRangeSummary Expected;
    std::vector<double> Times;
    double Sum = 0, Jitter = 0;
    for (std::size_t I = 0; I < YearSteps; ++I) {
        const testing::THistoryRow Row = YearRow(I);
        // The selection's ends come from pixels and carry fractions, while stamps are whole
        // milliseconds. The start is rounded first: with From at 1000.3 a row at 1000 still
        // counts, with 1000.6 it does not. A row exactly at To counts.
        if (Row.Stamp < std::round(From) - 0.5 || Row.Stamp > To) continue;
        ++Expected.Sent;
        // A lost probe counts as sent only. Its 4000 ms is the time waited and must not enter the
        // times or the jitter.
        if (Row.Status != "Echo") continue;
        // Running jitter: a sixteenth of the way towards the newest difference between answered
        // probes, lost ones between them passed over. With jitter 0, going from 22 to 29 ms gives
        // 7 / 16 = 0.4375. It has to come before push_back, while Times.back() is still the
        // previous time.
        if (!Times.empty()) Jitter += (std::fabs(Row.MsRoundTripTime - Times.back()) - Jitter) / 16;
        Times.push_back(Row.MsRoundTripTime);
        Sum += Row.MsRoundTripTime;
    }
    // Keeps the divisions and indexes below away from an empty list, and makes sure the drag
    // covered a real stretch of the year.
    ASSERT_GT(Times.size(), 1000u);
    Expected.Lost = Expected.Sent - Times.size();
    Expected.LossPercent = 100.0 * static_cast<double>(Expected.Lost) / static_cast<double>(Expected.Sent);
    Expected.Average = Sum / static_cast<double>(Times.size());
    Expected.Jitter = Jitter;
    // Sorting has to wait until the jitter is done, which depends on the order of the log.
    std::sort(Times.begin(), Times.end());
    const std::size_t N = Times.size();
    Expected.Minimum = Times.front();
    Expected.Maximum = Times.back();
    // An even count takes the mean of the two middle times: of four, the ones at index 1 and 2.
    Expected.Median = N % 2 ? Times[N / 2] : (Times[N / 2] + Times[N / 2 - 1]) / 2;
    // The percentile is a time that occurred, by nearest rank, without interpolation. For 1010
    // times, 0.95 * 1010 = 959.5 rounds up to rank 960, which is index 959.
    Expected.Percentile95 = Times[static_cast<std::size_t>(std::ceil(0.95 * N)) - 1];
    Expected.Percentile99 = Times[static_cast<std::size_t>(std::ceil(0.99 * N)) - 1];
    const QString Selected = Text("Label_HistorySelectionStatistics");
    EXPECT_TRUE(Selected.endsWith(QString::fromStdString(": " + RangeSummaryText(Expected)))) << Selected.toStdString();
    Save(Page, "history-year-selection.png");
    // The evidence pack holds the selection's rows.
    Page.WriteEvidence(Folder.Path() + "pack");
    QFile Csv(QString::fromStdString(Folder.Path() + "pack/rows.csv"));
    ASSERT_TRUE(Csv.open(QIODevice::ReadOnly)) << Text("Label_HistoryStatus").toStdString();
    EXPECT_EQ(Csv.readAll().count("\r\n"), static_cast<qsizetype>(Expected.Sent) + 1) << "a header and a line per outcome";

    // The day of the outage (10:00 to 12:00): lost probes marked, the line broken there; the view's figures follow.
    T.SetSelection(std::nullopt);
    // The view's figures include both ends, so midnight of day 201 belongs to it: 144 + 1 = 145
    // sent. Lost are the twelve of the outage and two that fall on multiples of 97, row 27,839 at
    // 07:50 and row 27,936 at the closing midnight: 14 of 145, or 9.66%.
    T.SetView(YearStart() + 200 * Day, YearStart() + 201 * Day);
    // The label follows the view later, through the event loop, so its new beginning is awaited
    // before the figures are compared. Day 200 is the 20th of July.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text("Label_HistorySpanStatistics").startsWith("view 2026-07-20 00:00:00 to "); },
                                PatienceMs));
    EXPECT_TRUE(Text("Label_HistorySpanStatistics").contains(": sent 145, lost 14 (9.66%)"))
        << Text("Label_HistorySpanStatistics").toStdString();
    Shot = T.grab().toImage();
    const auto Hour = [&](double H) { return T.XOf(YearStart() + 200 * Day + H * 3600e3); };
    // Twelve lost probes with at least nine pixels each make the 108 that must be exceeded.
    EXPECT_GT(PixelsIn(Shot, Columns(T, Hour(10), Hour(11.9), true), IsLoss), 12 * 3 * 3);
    EXPECT_EQ(PixelsIn(Shot, Columns(T, Hour(10.1), Hour(11.8)), IsMedian), 0) << "no line through the outage";
    EXPECT_EQ(PixelsIn(Shot, Columns(T, Hour(10), Hour(12)), IsGap), 0) << "and no hatching";
    Save(Page, "history-day-outage.png");
    // The band on a log scale with a fixed top.
    Page.findChild<QCheckBox*>("CheckBox_HistoryLogScale")->setChecked(true);
    Page.findChild<QCheckBox*>("CheckBox_HistoryFixedTop")->setChecked(true);
    Page.findChild<QSpinBox*>("Edit_HistoryTopMs")->setValue(1000);
    Shot = T.grab().toImage();
    EXPECT_EQ(T.Top(), 1000);
    // On a log scale 10 to 100 ms and 100 to 1000 ms are equally high; the four pixels allow for
    // rounding.
    EXPECT_NEAR(T.YOf(10) - T.YOf(100), T.YOf(100) - T.YOf(1000), 4) << "a decade takes the same height";
    Save(Page, "history-day-log-scale.png");
}

TEST_F(HistoryTimelinePage, AMinuteShowsEachProbeAndTheRouteChange)
{
    cairn::testing::TTempFolder Folder;
    {
        testing::THistoryTable Table(Folder.Path());
        // One row a second for two hours, so the row number is also the second of the day. Answers
        // take 20 to 28 ms, and every 40th probe is lost.
        Table.Create(7200, [](std::size_t I) {
            const bool Lost = I % 40 == 0;
            return testing::THistoryRow{testing::DayStart() + static_cast<double>(I) * 1000, "a.example",
                                        Lost ? "TimeOut" : "Echo", Lost ? 4000 : 20 + static_cast<std::int32_t>(I % 9)};
        });
    }
    {
        // The path prober's table: a change at 01:00:30 for a.example, one of another host.
        TRouteLog Routes(Folder.Path());
        // Append, as the test above calls it, is given no time. To put the change at a chosen
        // second, the rows are written through a table object of their own, after the log has been
        // opened.
        Routes.Open();
        cairn::TCairnTable Table;
        Table.SetDatabaseName(Folder.Path());
        Table.SetTableName(RouteLogTableName);
        Table.Open();
        for (const char* Host : {"a.example", "b.example"}) {
            Table.Insert();
            std::uint8_t Stamp[8];
            // The time stamp is handed over as the eight bytes of a double; 3,630,000 ms after
            // midnight is 01:00:30.
            cairn::PutDouble(Stamp, testing::DayStart() + 3630e3);
            Table.SetFieldData(Table.FieldByName("Timestamp"), std::span<const std::uint8_t>(Stamp));
            Table.FieldByName("Host").SetAsString(Host);
            Table.FieldByName("OldRoute").SetAsString("192.0.2.1 192.0.2.9");
            Table.FieldByName("NewRoute").SetAsString("192.0.2.1 198.51.100.1 192.0.2.9");
            Table.Post();
        }
    }
    const QDateTime Midnight(QDate(2026, 12, 14), QTime(0, 0));
    Show(Folder.Path(), Midnight, Midnight.addSecs(7200));
    THistoryTimeline& T = Page.Timeline();
    T.SetView(testing::DayStart() + 3600e3, testing::DayStart() + 3660e3);
    const QImage Shot = T.grab().toImage();
    // The seconds at the two edges of the view are left out, as their marks may be cut off there.
    for (int Second = 3601; Second < 3659; ++Second) {
        const int X = T.XOf(testing::DayStart() + Second * 1000.0);
        // Repeats the rule of the table above. Within these seconds only 3640 is a multiple of 40,
        // so one loss mark is expected and 57 answered probes.
        const bool Lost = Second % 40 == 0;
        SCOPED_TRACE(Second);
        EXPECT_EQ(PixelsIn(Shot, Columns(T, X - 1, X + 1, true), IsLoss) > 0, Lost);
        if (!Lost) {
            // Looks for the point in a square of five by five pixels about its expected place:
            // second 3610 leaves 1 when divided by 9, so it is sought at 21 ms.
            EXPECT_GT(PixelsIn(Shot, QRect(X - 2, T.YOf(20 + Second % 9) - 2, 5, 5), IsMedian), 3);
        }
    }
    const int Route = T.XOf(testing::DayStart() + 3630e3);
    EXPECT_GT(PixelsIn(Shot, Columns(T, Route - 1, Route + 1), IsRoute), 20) << "the route change of a.example";
    EXPECT_EQ(PixelsIn(Shot, Columns(T, 0, Route - 6), IsRoute) + PixelsIn(Shot, Columns(T, Route + 6, Shot.width()), IsRoute), 0);
    Save(Page, "history-minute.png");
}

// The axis names the zone's offset at each end of the view, summer time included.
TEST(HistoryTimelineZone, TheOffsetIsTheLocalZonesAtThatTime)
{
    const QByteArray Before = qgetenv("TZ");
    // The two Berlin cases differ by summer time alone; the others add an offset west of
    // Greenwich, one with a half hour, and zero.
    const struct {
        const char* Zone;
        int Month;
        const char* Offset;
    } Cases[] = {{"Europe/Berlin", 1, "UTC+01:00"}, {"Europe/Berlin", 7, "UTC+02:00"}, {"America/New_York", 1, "UTC-05:00"}, {"Asia/Kolkata", 7, "UTC+05:30"}, {"UTC", 7, "UTC+00:00"}};
    for (const auto& Case : Cases) {
        qputenv("TZ", Case.Zone);
        // The C library keeps the zone it has read, so it has to be told that TZ changed.
        tzset();
        // Day 190 is the 10th of July and day 10 the 11th of January, both far from a change of
        // the clocks, so a few hours either way would not alter the offset.
        const double Stamp = YearStart() + (Case.Month == 7 ? 190 : 10) * Day;
        EXPECT_EQ(THistoryTimeline::OffsetText(Stamp).toStdString(), Case.Offset) << Case.Zone << " month " << Case.Month;
    }
    // A variable that was not set gives a null array, one set to nothing an empty one. Telling
    // them apart leaves the environment as it was for the tests that follow.
    if (Before.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", Before);
    }
    tzset();
}

// The writer of the next test, run as a process of its own: appends rows
// k, k+1, ... (HistoryRowOf) to the table in HARROWMARK_WRITER_FOLDER until
// the file "stop" appears there, printing after each "rows slowest-ms".
constexpr std::size_t FirstRows = 20000;
// A row follows from its number alone. The first table, the writer's process and the final check
// share this rule, so the check needs no record of what was written. Row 20,000 is stamped
// 05:33:20 and took 10 + 20 = 30 ms.
testing::THistoryRow HistoryRowOf(std::size_t K)
{
    const bool Lost = K % 13 == 0;
    return {testing::DayStart() + static_cast<double>(K) * 1000, "a.example", Lost ? "TimeOut" : "Echo",
            Lost ? 4000 : 10 + static_cast<std::int32_t>(K % 90)};
}

// The prefix DISABLED_ keeps Google Test from running this in an ordinary run, where nothing would
// create the file that ends it. The environment variable must be set, and its folder must end with
// a separator, as "stop" is appended directly.
TEST(HistoryWriter, DISABLED_AppendsUntilStopped)
{
    const std::string Folder = std::getenv("HARROWMARK_WRITER_FOLDER");
    cairn::TCairnTable Table;
    Table.SetDatabaseName(Folder);
    Table.SetTableName("harrowmark");
    Table.Open();
    double Slowest = 0;
    // Numbers go on where the prepared table ends, so the stamps stay one second apart across the
    // border between the two writers.
    for (std::size_t K = FirstRows; !QFile::exists(QString::fromStdString(Folder + "stop")); ++K) {
        const auto Start = std::chrono::steady_clock::now();
        const testing::THistoryRow Row = HistoryRowOf(K);
        Table.Insert();
        std::uint8_t Stamp[8];
        cairn::PutDouble(Stamp, Row.Stamp);
        Table.SetFieldData(Table.FieldByName("Timestamp"), std::span<const std::uint8_t>(Stamp));
        Table.FieldByName("Host").SetAsString(Row.Host);
        Table.FieldByName("Status").SetAsString(Row.Status);
        Table.FieldByName("MsRoundTripTime").SetAsInteger(Row.MsRoundTripTime);
        Table.Post();
        // The slowest append so far is carried along, so the last line printed is enough to judge
        // the whole run.
        Slowest = std::max(Slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
        std::printf("%zu %.1f\n", K + 1 - FirstRows, Slowest);
        // Output into a pipe is held back until a buffer is full; without the flush the reader
        // would see the count in late, large jumps.
        std::fflush(stdout);
    }
}

TEST_F(HistoryTimelinePage, AReadingBesideAWriterShowsNoTornRowAndNeverStallsIt)
{
    cairn::testing::TTempFolder Folder;
    {
        testing::THistoryTable Table(Folder.Path());
        Table.Create(FirstRows, HistoryRowOf);
    }
    QProcess Writer;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("HARROWMARK_WRITER_FOLDER", QString::fromStdString(Folder.Path()));
    Writer.setProcessEnvironment(Environment);
    Writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program started is this test program itself, told to run only the disabled test above.
    Writer.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=HistoryWriter.DISABLED_AppendsUntilStopped"});
    std::size_t Appended = 0;
    double Slowest = 0;
    // Takes the complete lines that have arrived and keeps the newest count. Google Test prints to
    // the same stream; its lines are passed over, since they do not consist of two fields with a
    // number above zero in front.
    const auto Follow = [&] {
        while (Writer.canReadLine()) {
            const QList<QByteArray> Fields = Writer.readLine().trimmed().split(' ');
            if (Fields.size() == 2 && Fields[0].toULongLong() > 0) {
                Appended = Fields[0].toULongLong();
                Slowest = Fields[1].toDouble();
            }
        }
        return Appended;
    };
    QObject::connect(&Writer, &QProcess::readyReadStandardOutput, Follow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Follow() >= 50; }, PatienceMs)) << "the writer runs";

    const std::size_t AtShow = Appended;
    std::size_t DuringReading = 0;
    // Notes how far the writer was when the page first drew. The count at the end of the reading
    // must be higher, which shows that appends went through while the page was still reading.
    QObject::connect(&Page, &THistoryPage::FirstDrawn, [&] { DuringReading = Appended; });
    const QDateTime Midnight(QDate(2026, 12, 14), QTime(0, 0));
    // Thirty days leave room for 2,592,000 rows at one a second, so the rows appended meanwhile
    // fall inside the range.
    Show(Folder.Path(), Midnight, Midnight.addDays(30));
    const std::size_t AtEnd = Appended;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Follow() >= AtEnd + 50; }, PatienceMs)) << "the writer goes on after";
    // Creating the file is the signal the writer looks for before each append. It then ends
    // normally, and its exit code tells whether its own run passed.
    QFile(QString::fromStdString(Folder.Path() + "stop")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(Writer.waitForFinished(PatienceMs));
    EXPECT_EQ(Writer.exitCode(), 0);

    // At least, because rows appended after the count was taken may be read as well.
    EXPECT_GE(Page.PointCount(), FirstRows + AtShow) << "what was logged before Show is read";
    EXPECT_GT(AtEnd, DuringReading) << "the writer appended while the page read";
    EXPECT_LT(Slowest, 10000) << "no append waited for the reading";
    // Each row whole: its time, status and round trip belong together, none missing.
    std::size_t K = 0;
    // Row and number are advanced together, so a row missing or read twice would shift the rest
    // and show in the stamps. The round trip is compared for answered probes only.
    Page.Store().ForEach(0, Page.PointCount(), [&](const TStoredOutcome& O) {
        const testing::THistoryRow Row = HistoryRowOf(K);
        EXPECT_EQ(O.Stamp, Row.Stamp) << K;
        EXPECT_EQ(O.Outcome.Received, Row.Status == "Echo") << K;
        if (O.Outcome.Received) {
            EXPECT_EQ(O.Outcome.RoundTripMs, Row.MsRoundTripTime) << K;
        }
        ++K;
    });
    std::printf("reading beside the writer: %zu rows appended meanwhile, slowest append %.1f ms\n", AtEnd - AtShow, Slowest);
}

}  // namespace
}  // namespace harrowmark::app::test
