/*
 * Draws stored X positions as dashed vertical lines across a chart's plot area. Add keeps a
 * position and asks for a repaint; paint maps each position through the series at that moment, so
 * a change of the axes needs no change to the stored values.
 */
#include "app/gui/RouteMarks.h"

#include <QChart>
#include <QPainter>

namespace harrowmark::app {

TRouteMarks::TRouteMarks(QChart& Chart, QAbstractSeries& Series)
    : QGraphicsItem(&Chart), FChart(Chart), FSeries(Series)
{
    // Above the line, so a mark stays visible where the line crosses it.
    setZValue(5);
    QObject::connect(&FChart, &QChart::plotAreaChanged, &FChart, [this] {
        prepareGeometryChange();
        update();
    });
}

void TRouteMarks::Add(double X)
{
    FPositions.push_back(X);
    update();
}

QRectF TRouteMarks::boundingRect() const
{
    return FChart.plotArea();
}

void TRouteMarks::paint(QPainter* Painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF Area = FChart.plotArea();
    Painter->save();
    Painter->setClipRect(Area);
    Painter->setPen(QPen(Colour, 2, Qt::DashLine));
    for (const double X : FPositions) {
        // Only the mapped x is used; the 0 merely fills the point's Y.
        const qreal At = FChart.mapToPosition({X, 0}, &FSeries).x();
        if (At < Area.left() || At > Area.right()) continue;
        Painter->drawLine(QPointF(At, Area.top()), QPointF(At, Area.bottom()));
    }
    Painter->restore();
}

}  // namespace harrowmark::app
