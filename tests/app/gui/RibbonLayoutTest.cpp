// The ribbon at the window's default size, offscreen: every group of both
// pages, with its caption, lies inside the visible ribbon and nothing needs a
// scroll bar; the running statistics show every figure uncut, also at their
// widest. Screenshots go to the artifacts folder.

#include "app/ControllerFakes.h"
#include "app/gui/ElidedLabel.h"
#include "app/gui/Main.h"
#include "app/gui/ToolBarPager.h"

#include <QAbstractButton>
#include <QDir>
#include <QTabWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdint>

namespace harrowmark::app::test {
namespace {

// Where Widget lies in Window's coordinates.
QRect RectIn(const QWidget& Window, const QWidget& Widget)
{
    return {Widget.mapTo(&Window, QPoint(0, 0)), Widget.size()};
}

// The lines of a label's text that its width cuts.
std::vector<std::string> CutLines(const QLabel& Label)
{
    std::vector<std::string> Cut;
    for (const QString& Line : Label.text().split('\n')) {
        if (Line.endsWith(QChar(0x2026)) || Label.fontMetrics().horizontalAdvance(Line) > Label.contentsRect().width())
            Cut.push_back(Line.toStdString());
    }
    return Cut;
}

TEST(RibbonLayout, EveryGroupCaptionAndFigureShowsAtTheDefaultSize)
{
    T_Main Window(std::make_unique<TFakeEchoClient>());
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    ASSERT_EQ(Window.size(), QSize(1016, 661));
    // The widest figures the running statistics show in practice: times
    // up to the longest timeout, a loss of 100 %, the largest window.
    TWindowSummary Widest;
    Widest.Outcomes = Widest.Replies = 1000000;
    Widest.LossPercent = 100;
    Widest.Average = Widest.Minimum = Widest.Maximum = Widest.Median = Widest.Percentile95 = Widest.Jitter = 9999.999;
    Widest.Percentile99 = 9999.999;
    Widest.StandardDeviation = Widest.MeanDifference = 9999.999;
    Widest.SlowPercent = 100;
    Widest.SlowThresholdMs = 99999;
    Widest.Mos = 4.41;
    TStatisticsSummary WidestRun = Widest;
    WidestRun.ExactRanks = false;
    // Running, as the operator sees it: the busy ring turns, the labels are
    // filled (after Start, which begins a new window for a new host).
    Window.findChild<QAbstractButton*>("Button_Start")->click();
    Window.ShowWindowStatistics(Widest);
    Window.ShowRunStatistics(WidestRun);
    Window.ShowLostCounts(INT32_MAX, INT32_MAX);
    Window.findChild<QTabWidget*>("OfficePager1")->setCurrentIndex(1);

    auto* Pager = Window.findChild<TToolBarPager*>("ToolBarPager1");
    ASSERT_NE(Pager, nullptr);
    const char* Shots[] = {"ribbon-basic-settings.png", "ribbon-advanced-settings.png"};
    for (int Index = 0; Index < Pager->Pages()->count(); ++Index) {
        Pager->Pages()->setCurrentIndex(Index);
        auto* Scroll = static_cast<QScrollArea*>(Pager->Pages()->widget(Index));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Scroll->isVisible(); }));
        SCOPED_TRACE(Pager->Pages()->tabText(Index).toStdString());
        EXPECT_FALSE(Scroll->horizontalScrollBar()->isVisible()) << "the page fits without scrolling, from the start";
        QTest::qWait(20);
        EXPECT_FALSE(Scroll->horizontalScrollBar()->isVisible()) << "the page fits without scrolling";
        const QRect Visible = RectIn(Window, *Scroll->viewport());
        const auto Groups = Pager->Page(Index)->findChildren<TToolBar*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(Groups.empty());
        for (const TToolBar* Group : Groups) {
            SCOPED_TRACE(Group->objectName().toStdString());
            EXPECT_TRUE(Visible.contains(RectIn(Window, *Group)))
                << "group at x " << RectIn(Window, *Group).x() << " width " << Group->width() << ", visible to "
                << Visible.right();
            const auto* Caption = Group->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(Caption, nullptr);
            EXPECT_TRUE(Visible.contains(RectIn(Window, *Caption))) << "caption covered or cut";
            EXPECT_TRUE(CutLines(*Caption).empty()) << Caption->text().toStdString();
        }
        ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
        EXPECT_TRUE(Window.grab().save(QString(HARROWMARK_ARTIFACTS) + "/" + Shots[Index]));
    }
    Pager->Pages()->setCurrentIndex(0);
    QTest::qWait(20);
    const auto* Running = Window.findChild<TElidedLabel*>("Label_Window");
    ASSERT_NE(Running, nullptr);
    EXPECT_TRUE(CutLines(*Running).empty()) << Running->text().toStdString();
    for (const char* Figure : {"avg ", "min ", "max ", "med ", "p95 ", "jitter ", "loss 100.00%"})
        EXPECT_TRUE(Running->text().contains(Figure)) << Figure << " in " << Running->text().toStdString();
    EXPECT_TRUE(Running->toolTip().isEmpty()) << "nothing is left for the tooltip alone";
    const auto* Quality = Window.findChild<TElidedLabel*>("Label_Quality");
    ASSERT_NE(Quality, nullptr);
    EXPECT_TRUE(CutLines(*Quality).empty()) << Quality->text().toStdString();
    for (const char* Figure : {"p99 ", "sd ", "mdiff ", "slow 100.00%", "MOS 4.41", "all 1000000: ", "~p95 "})
        EXPECT_TRUE(Quality->FullText().contains(Figure)) << Figure << " in " << Quality->FullText().toStdString();

    // The lost outcomes' kinds share the running statistics' second line,
    // at its far end: uncut, inside the group, clear of the figures.
    const auto* LostCounts = Window.findChild<TElidedLabel*>("Label_LostCounts");
    ASSERT_NE(LostCounts, nullptr);
    EXPECT_EQ(LostCounts->text(), "Timed out 2147483647, refused 2147483647");
    EXPECT_TRUE(CutLines(*LostCounts).empty());
    const QRect Counts = RectIn(Window, *LostCounts);
    EXPECT_TRUE(RectIn(Window, *Window.findChild<TToolBar*>("ToolBar_Statistics")).contains(Counts));
    const int CountsLeft = Counts.right() - LostCounts->fontMetrics().horizontalAdvance(LostCounts->text());
    const int FiguresRight = RectIn(Window, *Running).x() + Running->contentsRect().x() +
                             Running->fontMetrics().horizontalAdvance(Running->text().section('\n', 1, 1));
    EXPECT_GT(CountsLeft, FiguresRight + 10) << "the two overlap or touch";
    EXPECT_GT(Counts.center().y(), RectIn(Window, *Running).center().y()) << "on the second line, not the first";
}

}  // namespace
}  // namespace harrowmark::app::test
