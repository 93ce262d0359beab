// The live graph with a day of points (86,400 at one ping per second):
// what one more point costs, and what a repaint costs, for the default
// bottom axis (0 to 600) and for an axis showing the whole day and the next
// (0 to 172,800, so the appended points stay in view). The "AllInSeries"
// cases hand every point to the line series, shown, the way a chart without
// our point selection would draw them, as the yardstick. "AWeek" is the same with a week
// of points (604,800) and the axis over two weeks: one more point appended and
// the chart repainted on screen.

#include "app/gui/LiveChart.h"

#include "BenchApplication.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace harrowmark::app {
namespace {

constexpr int DayOfPoints = 86'400;
constexpr int TwoDays = 2 * DayOfPoints;
constexpr int WeekOfPoints = 7 * DayOfPoints;

double RoundTrip(int I)
{
    return 20 + (I * 37) % 90 + (I % 600 == 0 ? 150 : 0);
}

// A chart holding Points points with the bottom axis 0..XMax; with Losses,
// every 997th outcome lost.
std::unique_ptr<TLiveChart> DayChart(double XMax, int Points = DayOfPoints, bool Losses = false)
{
    BenchApplication();
    auto Chart = std::make_unique<TLiveChart>();
    Chart->resize(1000, 480);
    Chart->BottomAxis().SetMaximum(XMax);
    Chart->AxesChanged();
    for (int I = 0; I < Points; ++I) Chart->AddPoint(RoundTrip(I), Losses && I % 997 == 0);
    QApplication::processEvents();
    return Chart;
}

void AppendAndRepaintAWeek(benchmark::State& State)
{
    auto Chart = DayChart(2.0 * WeekOfPoints, WeekOfPoints, true);
    Chart->show();
    QApplication::processEvents();
    int I = WeekOfPoints;
    for (auto _ : State) {
        Chart->AddPoint(RoundTrip(I++));
        QApplication::processEvents();
        Chart->repaint();
    }
    State.counters["drawn"] = static_cast<double>(Chart->DrawnCount());
}
BENCHMARK(AppendAndRepaintAWeek)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", [](const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); })->ComputeStatistics("max", [](const std::vector<double>& V) { return *std::max_element(V.begin(), V.end()); })->ReportAggregatesOnly(true);

void AppendOneMore(benchmark::State& State)
{
    auto Chart = DayChart(static_cast<double>(State.range(0)));
    int I = DayOfPoints;
    for (auto _ : State) {
        Chart->AddPoint(RoundTrip(I++));
        QApplication::processEvents();  // the next pass of the event loop, as after a tick
    }
    State.counters["drawn"] = static_cast<double>(Chart->DrawnCount());
}
BENCHMARK(AppendOneMore)->Arg(600)->Arg(TwoDays)->Unit(benchmark::kMicrosecond);

void Repaint(benchmark::State& State)
{
    auto Chart = DayChart(static_cast<double>(State.range(0)));
    QImage Image(Chart->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        QPainter Painter(&Image);
        Chart->render(&Painter);
    }
    State.counters["drawn"] = static_cast<double>(Chart->DrawnCount());
}
BENCHMARK(Repaint)->Arg(600)->Arg(TwoDays)->Unit(benchmark::kMillisecond);

void AppendADay(benchmark::State& State)
{
    BenchApplication();
    for (auto _ : State) {
        TLiveChart Chart;
        for (int I = 0; I < DayOfPoints; ++I) Chart.AddPoint(RoundTrip(I));
        QApplication::processEvents();
        benchmark::DoNotOptimize(Chart.DrawnCount());
    }
    State.SetItemsProcessed(State.iterations() * DayOfPoints);
}
BENCHMARK(AppendADay)->Unit(benchmark::kMillisecond);

// The yardstick: every point in the series, whatever the axis shows.
void RepaintAllInSeries(benchmark::State& State)
{
    auto Chart = DayChart(600);
    QList<QPointF> Points;
    for (int I = 0; I < DayOfPoints; ++I) Points.append({double(I), RoundTrip(I)});
    Chart->Series1()->setVisible(true);
    Chart->Series1()->replace(Points);
    QImage Image(Chart->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        QPainter Painter(&Image);
        Chart->render(&Painter);
    }
}
BENCHMARK(RepaintAllInSeries)->Unit(benchmark::kMillisecond);

void AppendOneMoreAllInSeries(benchmark::State& State)
{
    auto Chart = DayChart(600);
    QList<QPointF> Points;
    for (int I = 0; I < DayOfPoints; ++I) Points.append({double(I), RoundTrip(I)});
    Chart->Series1()->setVisible(true);
    Chart->Series1()->replace(Points);
    int I = DayOfPoints;
    for (auto _ : State) {
        Chart->Series1()->append(double(I), RoundTrip(I));
        ++I;
        QApplication::processEvents();
    }
}
BENCHMARK(AppendOneMoreAllInSeries)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace harrowmark::app
