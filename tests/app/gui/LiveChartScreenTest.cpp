// The live graph redraws only what a new point changes: after points
// appended one by one, what is on the screen must be what a fresh drawing
// of the chart shows, with the axis over a few hundred points (each drawn)
// and over days (each slice a pixel column). Both images go to the
// artifacts folder.

#include "app/gui/EventRounds.h"
#include "app/gui/LiveChart.h"

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace harrowmark::app::test {
namespace {

double RoundTrip(int I)
{
    return 30 + (I * 37) % 60 + (I % 500 == 0 ? 250 : 0);
}

TEST(LiveChartOnScreen, PointsAppendedOneByOneLeaveTheScreenAsAFreshDrawing)
{
    struct TCase {
        const char* Name;
        double XMax;
        int Before;  // points appended before the chart is shown
        int After;   // then one by one, each drawn
    };
    const TCase Cases[] = {{"each-point", 600, 300, 120}, {"pixel-columns", 2 * 86'400, 86'400, 60}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TLiveChart Chart;
        Chart.resize(900, 420);
        Chart.BottomAxis().SetMaximum(Case.XMax);
        Chart.AxesChanged();
        // Losses before (the line breaks there) and none after: a change of
        // the marks redraws the whole plot, which would hide a stretch of
        // line left undrawn.
        const auto Add = [&](int I) {
            const bool Lost = I < Case.Before && I % 157 < 2;
            // Rising after, so each new point changes the last slice.
            Chart.AddPoint(Lost ? 4000 : I < Case.Before ? RoundTrip(I)
                                                         : 100 + (I - Case.Before) % 90,
                           Lost);
        };
        int I = 0;
        for (; I < Case.Before; ++I) Add(I);
        Chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Chart, PatienceMs));
        DeliverQueuedEvents();
        for (const int End = I + Case.After; I < End; ++I) {
            Add(I);
            DeliverQueuedEvents();
        }
        const QImage Screen = Chart.screen()->grabWindow(Chart.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage Fresh = Chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(QDir().mkpath(HARROWMARK_ARTIFACTS));
        Screen.save(QString(HARROWMARK_ARTIFACTS) + "/live-chart-" + Case.Name + "-screen.png");
        Fresh.save(QString(HARROWMARK_ARTIFACTS) + "/live-chart-" + Case.Name + "-fresh.png");
        ASSERT_EQ(Screen.size(), Fresh.size());
        int Differing = 0;
        for (int Y = 0; Y < Fresh.height(); ++Y) {
            for (int X = 0; X < Fresh.width(); ++X) Differing += Screen.pixel(X, Y) != Fresh.pixel(X, Y);
        }
        EXPECT_EQ(Differing, 0);
        EXPECT_GT(Chart.Line().Runs(), 1u) << "the line broke at the losses";
    }
}

}  // namespace
}  // namespace harrowmark::app::test
