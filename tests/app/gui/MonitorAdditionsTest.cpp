// The window's additions beside its specified controls, offscreen: loss and
// clipped marks on the live graph, the running statistics line, desktop
// alerts with hysteresis, and the history page over a real log table.
// Screenshots go to the artifacts folder.

#include "app/ControllerFakes.h"
#include "app/gui/ElidedLabel.h"
#include "app/gui/HistoryPage.h"
#include "app/gui/LiveChart.h"
#include "app/gui/Main.h"
#include "app/gui/NumberBox.h"
#include "app/history/HistoryTable.h"
#include "db/engine/file/FileTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace harrowmark::app::test {
namespace {

using icmp::TReplyStatusTypes;

class WindowAdditions : public ::testing::Test {
protected:
    WindowAdditions()
    {
        auto Fake = std::make_unique<TFakeEchoClient>();
        Client = Fake.get();
        Window = std::make_unique<T_Main>(std::move(Fake));
        Window->Notify = [this](const QString& Summary, const QString& Body) {
            Notifications.push_back(Summary + ": " + Body);
        };
        Window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }

    template <typename T>
    T* Control(const char* Name)
    {
        T* Found = Window->findChild<T*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }

    void Click(const char* Name) { Control<QAbstractButton>(Name)->click(); }

    // Runs one tick per outcome: an echo of Ms, or a timeout for a negative Ms.
    void Outcomes(const std::vector<int>& Times)
    {
        for (const int Ms : Times) {
            Client->Script.push_back({Ms < 0 ? Reply(TReplyStatusTypes::rsTimeOut, 4000, 0, "0.0.0.0", "0.0.0.0")
                                             : Reply(TReplyStatusTypes::rsEcho, static_cast<std::uint32_t>(Ms))});
            Window->Timer1().OnTimer();
        }
    }

    static void Save(QWidget& Widget, const char* Name)
    {
        ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
        ASSERT_TRUE(Widget.grab().save(QString(HARROWMARK_ARTIFACTS) + "/" + Name));
    }

    // The history page on its tab, reading a.example from the table in
    // Folder over the Seconds from 2026-12-14 00:00.
    THistoryPage* ShowHistory(const std::string& Folder, int Seconds)
    {
        auto* Page = Window->findChild<THistoryPage*>("OfficePager13");
        if (!Page) return nullptr;
        Control<QTabWidget>("OfficePager1")->setCurrentWidget(Page);
        Page->SetFolder(Folder);
        Control<QLineEdit>("Edit_HistoryHost")->setText("a.example");
        const QDateTime Day(QDate(2026, 12, 14), QTime(0, 0));
        Control<QDateTimeEdit>("Edit_HistoryFrom")->setDateTime(Day);
        Control<QDateTimeEdit>("Edit_HistoryTo")->setDateTime(Day.addSecs(Seconds));
        Click("Button_HistoryShow");
        return Page;
    }

    static std::string TimeAxisFormat(THistoryPage& Page)
    {
        const auto Axes = Page.Chart()->chart()->axes(Qt::Horizontal);
        auto* Axis = Axes.empty() ? nullptr : qobject_cast<QDateTimeAxis*>(Axes.front());
        return Axis ? Axis->format().toStdString() : "no time axis";
    }

    TFakeEchoClient* Client = nullptr;
    std::unique_ptr<T_Main> Window;
    std::vector<QString> Notifications;
};

TEST_F(WindowAdditions, LossesAndSlowRepliesAreMarksOnTheTopEdge)
{
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    Click("Button_Start");
    std::vector<int> Times;
    for (int I = 0; I < 120; ++I) Times.push_back(I % 17 == 5 ? -1 : (I % 29 == 7 ? 450 : 30 + (I * 13) % 40));
    Outcomes(Times);
    QTest::qWait(50);

    auto* Chart = Window->findChild<TLiveChart*>("Chart1");
    ASSERT_NE(Chart, nullptr);
    EXPECT_EQ(Chart->PointCount(), 120u);
    const auto Lost = Chart->LossMarks()->points();
    ASSERT_EQ(Lost.size(), 7);
    for (const QPointF& P : Lost) {
        EXPECT_EQ(static_cast<int>(P.x()) % 17, 5);
        EXPECT_EQ(P.y(), 200) << "on the top edge";
    }
    EXPECT_EQ(Chart->ClippedMarks()->count(), 4) << "450 ms is above the 200 ms axis";
    for (const QPointF& P : Chart->Series1()->points()) EXPECT_LT(P.y(), 4000) << "no timeout on the line";
    EXPECT_TRUE(Control<TElidedLabel>("Label_Window")->FullText().startsWith("last 100: avg "));
    EXPECT_TRUE(Control<TElidedLabel>("Label_Window")->FullText().endsWith("loss 6.00%"));
    Save(*Window, "live-graph-losses.png");
}

// Loss alert at 50 % over the window, held for 2 outcomes: a link that flaps
// gives one notification when it goes down and one when it is back, however
// often Start is pressed meanwhile; the host before counts for nothing.
TEST_F(WindowAdditions, AFlappingLinkRaisesOneDesktopNotification)
{
    Control<QCheckBox>("CheckBox_UpdateDB")->setChecked(false);
    Click("Button_Start");
    Outcomes({-1, -1, -1, -1});
    EXPECT_TRUE(Notifications.empty()) << "alerts are off by default";
    Control<QLineEdit>("Edit1")->setText("192.0.2.7");

    Control<TNumberBox>("Edit_AlertLoss")->SetText("50");
    Control<TNumberBox>("Edit_AlertHold")->SetText("2");
    Click("Button_Start");
    // A new window for the new host: losses stay >= 50 % while the link flaps.
    Outcomes({-1, 5, -1, 5, 5, -1, 5, -1, -1});
    ASSERT_EQ(Notifications.size(), 1u);
    EXPECT_EQ(Notifications[0].toStdString(), "Harrowmark: ALERT loss 50.00% >= 50.00% on 192.0.2.7") << "1 of 2 lost";
    Click("Button_Start");
    Outcomes({-1, -1});
    Click("Button_Start");
    Outcomes({-1});
    EXPECT_EQ(Notifications.size(), 1u) << "Start applies the same settings again: " << Notifications.back().toStdString();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Page->Reading(); }, 60000));

    EXPECT_EQ(Page->PointCount(), 2572u) << "rows 0 to 3000 of a.example";
    EXPECT_EQ(Control<QLabel>("Label_HistoryStatus")->text(), "4000 rows read, 2572 outcomes");
    const QString Statistics = Control<QLabel>("Label_HistoryStatistics")->text();
    EXPECT_TRUE(Statistics.startsWith("last 2572: avg ")) << Statistics.toStdString();
    EXPECT_TRUE(Statistics.contains("max 29.000")) << Statistics.toStdString();
    EXPECT_GT(Page->LossMarks()->count(), 0);
    EXPECT_EQ(TimeAxisFormat(*Page), "HH:mm:ss");
    Save(*Window, "history-view.png");

    Page->SetFolder(Folder.Path() + "missing/");
    Click("Button_HistoryShow");
    EXPECT_FALSE(Page->Reading());
    EXPECT_FALSE(Control<QLabel>("Label_HistoryStatus")->text().isEmpty()) << "the engine's error is shown";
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
    THistoryPage* Page = ShowHistory(Folder.Path(), 12 * 86400);
    ASSERT_NE(Page, nullptr);
    bool DrawnWhileReading = false;
    QObject::connect(Page, &THistoryPage::FirstDrawn, [&] { DrawnWhileReading = Page->Reading(); });
    int TimerTicks = 0;
    QTimer Ticker;
    QObject::connect(&Ticker, &QTimer::timeout, [&] { ++TimerTicks; });
    Ticker.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Page->Reading(); }, 20 * 60000));
    Ticker.stop();

    EXPECT_TRUE(DrawnWhileReading);
    EXPECT_GT(TimerTicks, 10) << "the event loop ran between slices";
    EXPECT_EQ(Control<QLabel>("Label_HistoryStatus")->text(), "1000000 rows read, 857143 outcomes")
        << "all but every 7th row are a.example's";
    EXPECT_TRUE(Control<QLabel>("Label_HistoryStatistics")->text().startsWith("last 857143: avg "));
    auto* Line = qobject_cast<QLineSeries*>(Page->Chart()->chart()->series().front());
    ASSERT_NE(Line, nullptr);
    EXPECT_LE(static_cast<std::size_t>(Line->count()), THistoryPage::DrawBudget) << "decimated, not a million points";
    EXPECT_GT(Page->LossMarks()->count(), 0);
    EXPECT_EQ(TimeAxisFormat(*Page), "MM-dd HH:mm") << "twelve days are told apart";
    Save(*Window, "history-view-1000000-rows.png");
}

}  // namespace
}  // namespace harrowmark::app::test
