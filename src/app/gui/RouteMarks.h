#pragma once
// The route changes on a chart: a dashed vertical line across the plot area
// at each change's X (between the outcome before it and the one after), so
// a step in the round-trip times can be read against the path changing
// under it. Marks outside the bottom axis's range are kept, not drawn.
//
// Invariant: Positions() is in the order the marks were added. User-interface
// thread only.

#include <QColor>
#include <QGraphicsItem>

#include <vector>

class QAbstractSeries;
class QChart;

namespace harrowmark::app {

class TRouteMarks final : public QGraphicsItem {
public:
    // The mark's colour, apart from the line's red and the loss marks' blue.
    static inline const QColor Colour{130, 0, 160};

    // Series must be attached to Chart and its axes (X values are mapped
    // through it); both outlive the item, which Chart owns.
    TRouteMarks(QChart& Chart, QAbstractSeries& Series);

    void Add(double X);
    const std::vector<double>& Positions() const { return FPositions; }

    QRectF boundingRect() const override;
    void paint(QPainter* Painter, const QStyleOptionGraphicsItem* Option, QWidget* Widget) override;

private:
    QChart& FChart;
    QAbstractSeries& FSeries;
    std::vector<double> FPositions;
};

}  // namespace harrowmark::app
