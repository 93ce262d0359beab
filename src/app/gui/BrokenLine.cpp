#include "app/gui/BrokenLine.h"

#include <QChart>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace harrowmark::app {

TBrokenLine::TBrokenLine(QChart& Chart, QLineSeries& Series) : QGraphicsItem(&Chart), FChart(Chart), FSeries(Series)
{
    FSeries.setVisible(false);
    // Above the grid and beside the series, so the marks stay visible over it.
    setZValue(4);
    QObject::connect(&FChart, &QChart::plotAreaChanged, &FChart, [this] {
        prepareGeometryChange();
        update();
    });
}

void TBrokenLine::Replace(const QList<QPointF>& Points, std::vector<bool> Breaks)
{
    // A refill after a point appended mostly changes the line's last points:
    // only the plot right of the last point that stays is drawn again.
    qsizetype Same = 0;
    const qsizetype Common = std::min(Points.size(), FPoints.size());
    while (Same < Common && Points[Same] == FPoints[Same] && Breaks[Same] == FBreaks[Same]) ++Same;
    const bool Unchanged = Same == Points.size() && Same == FPoints.size();
    const QRectF Plot = FChart.plotArea();
    QRectF Dirty = Plot;
    if (Same > 0) Dirty.setLeft(FChart.mapToPosition(FPoints[Same - 1], &FSeries).x() - Margin());
    FBreaks = std::move(Breaks);
    FPoints = Points;
    if (!Unchanged) update(Dirty.intersected(Plot));
}

void TBrokenLine::Append(const QPointF& Point, bool BreakBefore)
{
    const QPointF At = FChart.mapToPosition(Point, &FSeries);
    const QPointF From = FPoints.isEmpty() ? At : FChart.mapToPosition(FPoints.back(), &FSeries);
    FBreaks.push_back(BreakBefore);
    FPoints.append(Point);
    const qreal M = Margin();
    update(QRectF(From, At).normalized().adjusted(-M, -M, M, M));
}

qreal TBrokenLine::Margin() const
{
    // Room for the pen and for a dot of a run of one point.
    return std::max<qreal>(3, FSeries.pen().widthF() + 2) + 1;
}

std::size_t TBrokenLine::Runs() const
{
    if (FBreaks.empty()) return 0;
    return 1 + static_cast<std::size_t>(std::count(FBreaks.begin() + 1, FBreaks.end(), true));
}

QRectF TBrokenLine::boundingRect() const
{
    return FChart.plotArea();
}

void TBrokenLine::paint(QPainter* Painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QList<QPointF>& Points = FPoints;
    const auto Count = Points.size();
    QPainterPath Path;
    QList<QPointF> Dots;  // runs of one point
    qsizetype RunStart = 0;
    for (qsizetype I = 0; I < Count; ++I) {
        const QPointF At = FChart.mapToPosition(Points[I], &FSeries);
        if (I == 0 || FBreaks[static_cast<std::size_t>(I)]) {
            if (I > 0 && I - RunStart == 1) Dots.append(Path.currentPosition());
            RunStart = I;
            Path.moveTo(At);
        } else {
            Path.lineTo(At);
        }
    }
    if (Count > 0 && Count - RunStart == 1) Dots.append(Path.currentPosition());
    Painter->save();
    Painter->setClipRect(FChart.plotArea());
    Painter->setPen(FSeries.pen());
    Painter->drawPath(Path);
    QPen Dot = FSeries.pen();
    Dot.setWidthF(std::max<qreal>(3, Dot.widthF() + 2));
    Dot.setCapStyle(Qt::SquareCap);
    Painter->setPen(Dot);
    Painter->drawPoints(Dots.data(), static_cast<int>(Dots.size()));
    Painter->restore();
}

}  // namespace harrowmark::app
