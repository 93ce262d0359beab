#include "app/gui/LiveChart.h"

#include <QChart>
#include <QTimer>

#include <algorithm>

namespace harrowmark::app {

TLiveChart::TLiveChart(QWidget* Parent) : QChartView(Parent), FSeries(new QLineSeries), FBottomAxis(new QValueAxis),
                                          FLeftAxis(new QValueAxis)
{
    setObjectName("Chart1");
    FSeries->setObjectName("Series1");
    FSeries->setPen(QPen(Qt::red, 1));
    FSeries->setPointsVisible(false);

    auto* Chart = new QChart;  // the view owns it
    Chart->setTitle("TChart");
    Chart->legend()->hide();
    Chart->setBackgroundBrush(Qt::white);
    Chart->setAnimationOptions(QChart::NoAnimation);
    Chart->addSeries(FSeries);
    Chart->addAxis(FBottomAxis, Qt::AlignBottom);
    Chart->addAxis(FLeftAxis, Qt::AlignLeft);
    FSeries->attachAxis(FBottomAxis);
    FSeries->attachAxis(FLeftAxis);
    for (QValueAxis* Axis : {FBottomAxis, FLeftAxis}) Axis->setLabelFormat("%g");
    setChart(Chart);
    setBackgroundBrush(Qt::white);
    setRenderHint(QPainter::Antialiasing, false);
    AxesChanged();
}

void TLiveChart::AddPoint(double Y)
{
    const std::size_t Index = FPoints.Count();
    FPoints.Append(Y);
    if (!FSpan.Contains(Index)) return;  // beyond the axis: kept, not drawn
    if (!FReduced && static_cast<std::size_t>(FSeries->count()) < SeriesBudget) {
        FSeries->append(static_cast<double>(Index), Y);
    } else {
        ScheduleRefill();
    }
}

void TLiveChart::AxesChanged()
{
    FBottomAxis->setRange(FBottomRange.Minimum(), FBottomRange.Maximum());
    FLeftAxis->setRange(FLeftRange.Minimum(), FLeftRange.Maximum());
    FSpan = TGraphPoints::SpanFor(FBottomRange.Minimum(), FBottomRange.Maximum());
    RefillSeries();
}

void TLiveChart::ScheduleRefill()
{
    // Points arriving faster than the screen repaints are reduced once, at
    // the next pass of the event loop.
    if (FRefillPending) return;
    FRefillPending = true;
    QTimer::singleShot(0, this, [this] { RefillSeries(); });
}

void TLiveChart::RefillSeries()
{
    FRefillPending = false;
    const std::vector<TGraphPoint> Shown = FPoints.Select(FSpan, SeriesBudget);
    QList<QPointF> Points;
    Points.reserve(static_cast<qsizetype>(Shown.size()));
    for (const TGraphPoint& Point : Shown) Points.append({Point.X, Point.Y});
    const std::size_t Count = FPoints.Count();
    FReduced = std::min(FSpan.Last, Count) - std::min(FSpan.First, Count) > SeriesBudget;
    FSeries->replace(Points);
}

}  // namespace harrowmark::app
