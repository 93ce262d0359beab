#pragma once
// Draws a chart's line series as a line that breaks where it is told to: the
// chart's own line series joins every point to the next, so a graph of
// round-trip times would draw a slope across a run of timeouts. The series
// lends its pen and its axes and stays hidden and empty (a hidden series
// still works out its outline for every change of its points); this item
// keeps the points and draws them in the plot area, a new run after each
// break, and a run of one point as a dot. A point appended redraws only the
// stretch from the point before it, a replacement only from the last point
// that stays.
//
// Invariant: Breaks() has one entry per point of Points(), true where a new
// run starts. User-interface thread only.

#include <QGraphicsItem>
#include <QLineSeries>

#include <vector>

class QChart;

namespace harrowmark::app {

class TBrokenLine final : public QGraphicsItem {
public:
    // Series must be attached to Chart and its axes; both outlive the item,
    // which Chart owns.
    TBrokenLine(QChart& Chart, QLineSeries& Series);

    // The line's points (in the series' axes) with their breaks, all at
    // once or one more.
    void Replace(const QList<QPointF>& Points, std::vector<bool> Breaks);
    void Append(const QPointF& Point, bool BreakBefore);
    const QList<QPointF>& Points() const { return FPoints; }
    const std::vector<bool>& Breaks() const { return FBreaks; }
    // The number of runs the line has.
    std::size_t Runs() const;

    QRectF boundingRect() const override;
    void paint(QPainter* Painter, const QStyleOptionGraphicsItem* Option, QWidget* Widget) override;

private:
    // How far a point's pixels reach around it.
    qreal Margin() const;

    QChart& FChart;
    QLineSeries& FSeries;
    QList<QPointF> FPoints;
    std::vector<bool> FBreaks;
};

}  // namespace harrowmark::app
