#pragma once
// The live graph: one red line of round-trip times at X = 0, 1, 2, ... on two
// manual axes (bottom 0 to 600 points, left 0 to 200 ms) that refuse an
// inconsistent range and never scroll by themselves.
//
// The points are kept in bounded memory (TGraphStore: the recent ones
// exactly, older ones as the extremes of ever larger buckets), and the line
// draws only what the bottom axis shows, reduced to the lowest and highest
// point of each pixel column when there are more, so a week of points costs
// no more to append or repaint than a window.
//
// Outcomes without a reply are not line points: the line breaks at each, and
// each shows as a blue mark on the top edge of the visible range
// ("LossMarks"); a reply slower than that range shows as an orange mark there
// ("ClippedMarks"), reduced by the same slices as the line. TBrokenLine holds
// and draws the line's points; the line series only lends it its pen and axes.
// Route changes are dashed vertical marks between two points (TRouteMarks).

#include "app/core/AxisRange.h"
#include "app/core/GraphStore.h"
#include "app/gui/BrokenLine.h"
#include "app/gui/RouteMarks.h"

#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

namespace harrowmark::app {

class TLiveChart final : public QChartView, public TGraphAxes {
    Q_OBJECT
public:
    // At most this many points go to the line; when more are in view, each
    // slice of the axis contributes its lowest and highest point, a slice a
    // pixel column of the plot (two points per column of a full-screen
    // plot). Redrawing the line costs time in proportion to its points.
    static constexpr std::size_t SeriesBudget = 2048;
    // Up to this many points in view are drawn one by one, whatever the
    // plot's width.
    static constexpr std::size_t MinimumBudget = 1024;

    explicit TLiveChart(QWidget* Parent = nullptr);

    // Lost: an outcome without a reply (its Y is the time waited).
    void AddPoint(double Y, bool Lost = false);
    std::size_t PointCount() const { return FPoints.Count(); }
    // A route change now: marked after the last point, before the next.
    void AddRouteMark();
    const TRouteMarks& RouteMarks() const { return *FRouteMarks; }
    // How many points the series currently hands to the chart to draw.
    qsizetype DrawnCount() const { return FLine->Points().size(); }
    QLineSeries* Series1() const { return FSeries; }
    const TBrokenLine& Line() const { return *FLine; }
    QScatterSeries* LossMarks() const { return FLossMarks; }
    QScatterSeries* ClippedMarks() const { return FClippedMarks; }
    QValueAxis* Bottom() const { return FBottomAxis; }
    QValueAxis* Left() const { return FLeftAxis; }

    TAxisRange& BottomAxis() override { return FBottomRange; }
    TAxisRange& LeftAxis() override { return FLeftRange; }
    void AxesChanged() override;

private:
    void RefillSeries();
    std::size_t PointsInSpan() const;
    // How many points each slice of the line covers: 1 (every point) up to
    // MinimumBudget points in view, else what makes a slice a pixel column,
    // the line then taking from MinimumBudget to SeriesBudget points over
    // the whole axis.
    std::size_t SliceWidth() const;
    void ScheduleRefill();
    void RefillMarks();
    void ShowMarks(const std::vector<TGraphMark>& Marks);

    TGraphStore FPoints;
    TAxisRange FBottomRange{0, 600};
    TAxisRange FLeftRange{0, 200};
    TIndexSpan FSpan;
    bool FReduced = false;
    bool FRefillPending = false;
    QLineSeries* FSeries;
    QScatterSeries* FLossMarks;
    QScatterSeries* FClippedMarks;
    TBrokenLine* FLine = nullptr;        // owned by the chart
    TRouteMarks* FRouteMarks = nullptr;  // owned by the chart
    QValueAxis* FBottomAxis;
    QValueAxis* FLeftAxis;
};

}  // namespace harrowmark::app
