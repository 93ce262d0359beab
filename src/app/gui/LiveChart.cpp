#include "app/gui/LiveChart.h"

#include <QChart>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace harrowmark::app {

namespace {

QScatterSeries* MarkSeries(const char* Name, const QColor& Colour, QScatterSeries::MarkerShape Shape)
{
    auto* Marks = new QScatterSeries;
    Marks->setObjectName(Name);
    Marks->setColor(Colour);
    Marks->setBorderColor(Colour);
    Marks->setMarkerShape(Shape);
    Marks->setMarkerSize(7);
    return Marks;
}

}  // namespace

TLiveChart::TLiveChart(QWidget* Parent)
    : QChartView(Parent), FSeries(new QLineSeries),
      FLossMarks(MarkSeries("LossMarks", QColor(0, 70, 200), QScatterSeries::MarkerShapeRectangle)),
      FClippedMarks(MarkSeries("ClippedMarks", QColor(230, 130, 0), QScatterSeries::MarkerShapeTriangle)),
      FBottomAxis(new QValueAxis), FLeftAxis(new QValueAxis)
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
    Chart->addAxis(FBottomAxis, Qt::AlignBottom);
    Chart->addAxis(FLeftAxis, Qt::AlignLeft);
    for (QXYSeries* Series : std::initializer_list<QXYSeries*>{FSeries, FLossMarks, FClippedMarks}) {
        Chart->addSeries(Series);
        Series->attachAxis(FBottomAxis);
        Series->attachAxis(FLeftAxis);
    }
    for (QValueAxis* Axis : {FBottomAxis, FLeftAxis}) Axis->setLabelFormat("%g");
    FLine = new TBrokenLine(*Chart, *FSeries);
    FRouteMarks = new TRouteMarks(*Chart, *FSeries);
    // The slices follow the plot's width.
    connect(Chart, &QChart::plotAreaChanged, this, [this] { ScheduleRefill(); });
    setChart(Chart);
    setBackgroundBrush(Qt::white);
    setRenderHint(QPainter::Antialiasing, false);
    AxesChanged();
}

void TLiveChart::AddPoint(double Y, bool Lost)
{
    const std::size_t Index = FPoints.Count();
    FPoints.Append(Y, Lost);
    if (!FSpan.Contains(Index)) return;  // beyond the axis: kept, not drawn
    if (Lost || Y > FLeftRange.Maximum()) RefillMarks();
    if (Lost) return;
    if (!FReduced && SliceWidth() == 1) {
        // Points of the span arrive one after the other: a lost outcome just
        // before this one lies between it and the line's last point.
        FLine->Append({static_cast<double>(Index), Y}, DrawnCount() > 0 && FPoints.LostAt(Index - 1));
    } else {
        ScheduleRefill();
    }
}

void TLiveChart::AddRouteMark()
{
    FRouteMarks->Add(static_cast<double>(FPoints.Count()) - 0.5);
}

void TLiveChart::AxesChanged()
{
    FBottomAxis->setRange(FBottomRange.Minimum(), FBottomRange.Maximum());
    FLeftAxis->setRange(FLeftRange.Minimum(), FLeftRange.Maximum());
    FSpan = TGraphPoints::SpanFor(FBottomRange.Minimum(), FBottomRange.Maximum());
    RefillSeries();
}

std::size_t TLiveChart::PointsInSpan() const
{
    const std::size_t Count = FPoints.Count();
    return std::min(FSpan.Last, Count) - std::min(FSpan.First, Count);
}

std::size_t TLiveChart::SliceWidth() const
{
    if (PointsInSpan() <= MinimumBudget) return 1;
    // More than a lowest and a highest point per pixel column would draw the
    // same pixels again, at a cost per point; the slices depend on the axis
    // and the plot alone, so a new point changes only the last one.
    const double Width = chart()->plotArea().width();
    const double Columns = std::clamp(Width >= 1 ? Width : double(SeriesBudget / 2), double(MinimumBudget / 2),
                                      double(SeriesBudget / 2));
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<double>(FSpan.Size()) / Columns)));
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
    const std::size_t Width = SliceWidth();
    std::vector<TGraphPoint> Shown;
    std::vector<TGraphMark> Marks;
    FPoints.SelectInSlices(FSpan, Width, FLeftRange.Maximum(), Shown, Marks);
    QList<QPointF> Points;
    std::vector<bool> Breaks;
    Points.reserve(static_cast<qsizetype>(Shown.size()));
    for (const TGraphPoint& Point : Shown) {
        Points.append({Point.X, Point.Y});
        Breaks.push_back(Point.BreakBefore);
    }
    FReduced = Width > 1;
    FLine->Replace(Points, std::move(Breaks));
    ShowMarks(Marks);
}

void TLiveChart::RefillMarks()
{
    std::vector<TGraphPoint> Line;
    std::vector<TGraphMark> Marks;
    FPoints.SelectInSlices(FSpan, SliceWidth(), FLeftRange.Maximum(), Line, Marks);
    ShowMarks(Marks);
}

void TLiveChart::ShowMarks(const std::vector<TGraphMark>& Marks)
{
    // On the top edge, so a timeout reads as "off the scale", not as a time.
    const double Top = FLeftRange.Maximum();
    QList<QPointF> Lost, Clipped;
    for (const TGraphMark& Mark : Marks) {
        (Mark.Kind == TGraphMarkKind::Lost ? Lost : Clipped).append({Mark.X, Top});
    }
    // Replacing a series redraws it and all the chart: only when it changed.
    if (Lost != FLossMarks->points()) FLossMarks->replace(Lost);
    if (Clipped != FClippedMarks->points()) FClippedMarks->replace(Clipped);
}

}  // namespace harrowmark::app
