#pragma once
// The live graph: one red line of round-trip times at X = 0, 1, 2, ... on two
// manual axes (bottom 0 to 600 points, left 0 to 200 ms) that refuse an
// inconsistent range and never scroll by themselves.
//
// The points are kept in bounded memory (TGraphStore: the recent ones
// exactly, older ones as the extremes of ever larger buckets), and the line
// draws only what the bottom axis shows, reduced to a fixed budget when the
// range is wider than that, so a week of points costs no more to append or
// repaint than a window.
//
// Outcomes without a reply are not line points: the line breaks at each, and
// each shows as a blue mark on the top edge of the visible range
// ("LossMarks"); a reply slower than that range shows as an orange mark there
// ("ClippedMarks"), reduced by the same slices as the line. TBrokenLine holds
// and draws the line's points; the line series only lends it its pen and axes.

#include "app/core/AxisRange.h"
#include "app/core/GraphStore.h"
#include "app/gui/BrokenLine.h"

#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

namespace harrowmark::app {

class TLiveChart final : public QChartView, public TGraphAxes {
    Q_OBJECT
public:
    // At most this many points go to the line; above it, each slice of the
    // range contributes its lowest and highest point. Two points per pixel
    // column of a full-screen plot; redrawing the line costs time in
    // proportion to this number, so a narrower plot takes two per column of
    // its own.
    static constexpr std::size_t SeriesBudget = 2048;
    // Below this the budget does not follow a narrower plot.
    static constexpr std::size_t MinimumBudget = 1024;

    explicit TLiveChart(QWidget* Parent = nullptr);

    // Lost: an outcome without a reply (its Y is the time waited).
    void AddPoint(double Y, bool Lost = false);
    std::size_t PointCount() const { return FPoints.Count(); }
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
    // How many points the line may take: two per pixel column the points in
    // view cover, within MinimumBudget and SeriesBudget.
    std::size_t Budget() const;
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
    TBrokenLine* FLine = nullptr;  // owned by the chart
    QValueAxis* FBottomAxis;
    QValueAxis* FLeftAxis;
};

}  // namespace harrowmark::app
