#pragma once
// The History page's timeline: the outcomes of a log, from a year down to
// single probes, drawn per pixel column from the outcomes' multi-resolution
// summary, so a year draws in as many steps as an hour. Each column shows the
// spread of its round trips (the 5th to 95th percentile band, coloured from
// blue to orange by the column's loss, its minimum and maximum as a thin
// whisker) and the median as a line; a column with losses has a red mark in
// the strip above the plot, as high as its share of losses. A gap in the log
// (the monitor was not running: outcomes more than GapMs apart, and the
// times before the first and after the last outcome) is hatched grey and
// breaks the line; loss never hatches. Outages are shaded, route changes are
// violet lines, the alert levels dashed orange lines.
//
// Drag pans; the wheel or a pinch (of a touchpad or a touch screen) zooms
// about the pointer; Shift+drag selects a range (a Shift+click clears it); a
// double click shows everything. The view stays inside the bounds and spans at least MinSpanMs.
// Times on the axis are the log's local time, the zone's offset from UTC
// written beside them. The Y axis is automatic (the tallest 95th percentile
// in view) or fixed, linear or logarithmic.
//
// The timeline draws what it is given: the store, summary and gap list
// belong to the caller and must outlive it or be replaced; DataChanged says
// they grew. User-interface thread only.

#include "app/history/OutageFinder.h"
#include "app/history/OutcomeStore.h"
#include "app/history/OutcomeSummary.h"
#include "app/history/RouteMarks.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace harrowmark::app {

class THistoryTimeline final : public QWidget {
    Q_OBJECT
public:
    static constexpr double MinSpanMs = 10000;
    static inline const QColor MedianColor{20, 20, 120};
    static inline const QColor LossColor{220, 0, 0};
    static inline const QColor GapColor{150, 150, 150};
    static inline const QColor RouteColor{150, 0, 190};
    static inline const QColor ThresholdColor{230, 120, 0};

    explicit THistoryTimeline(QWidget* Parent = nullptr);

    // Gaps: the indices of outcomes that follow a gap in the log, ascending.
    void SetLog(const TOutcomeStore& Store, const TOutcomeSummary& Summary, const std::vector<std::size_t>& Gaps,
                double GapMs);
    void DataChanged();
    void SetOutages(std::vector<TOutage> Outages);
    void SetRouteMarks(std::vector<TRouteMark> Marks);
    void SetThresholds(std::vector<double> Ms);
    void SetLogScale(bool On);
    // None: automatic.
    void SetFixedTop(std::optional<double> Ms);

    // Where panning and zooming may go, and what is shown (table stamps).
    void SetBounds(double From, double To);
    void SetView(double From, double To);
    double ViewFrom() const { return FViewFrom; }
    double ViewTo() const { return FViewTo; }
    std::optional<std::pair<double, double>> Selection() const { return FSelection; }
    void SetSelection(std::optional<std::pair<double, double>> Range);

    // Geometry, for the page and its tests.
    QRect PlotArea() const;
    int XOf(double Stamp) const;
    double StampAt(double X) const;
    int YOf(double Ms) const;
    double Top() const { return FTop; }
    double LastPaintMs() const { return FLastPaintMs; }
    // The local zone's offset from UTC at a table stamp, as "UTC+01:00".
    static QString OffsetText(double Stamp);

signals:
    void ViewChanged();
    void SelectionChanged();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    struct TColumn {
        std::size_t First = 0, Last = 0;  // outcomes
        TColumnSummary Summary;
    };
    std::vector<TColumn> Columns() const;
    double AutoTop(const std::vector<TColumn>& Columns) const;
    void Zoom(double Factor, double AroundX);
    void PaintGaps(QPainter& Painter) const;
    void PaintColumns(QPainter& Painter, const std::vector<TColumn>& Columns) const;
    void PaintMarks(QPainter& Painter) const;
    void PaintAxes(QPainter& Painter) const;
    bool GapBetween(std::size_t After, std::size_t UpTo) const;

    const TOutcomeStore* FStore = nullptr;
    const TOutcomeSummary* FSummary = nullptr;
    const std::vector<std::size_t>* FGaps = nullptr;
    double FGapMs = 60000;
    std::vector<TOutage> FOutages;
    std::vector<TRouteMark> FRoutes;
    std::vector<double> FThresholds;
    bool FLogScale = false;
    std::optional<double> FFixedTop;
    double FBoundsFrom = 0, FBoundsTo = MinSpanMs;
    double FViewFrom = 0, FViewTo = MinSpanMs;
    double FTop = 1;  // of the last paint
    std::optional<std::pair<double, double>> FSelection;
    // A drag under way: panning from FDragView, or selecting from FDragStamp.
    enum class TDrag { None,
                       Pan,
                       Select } FDrag = TDrag::None;
    double FDragX = 0, FDragStamp = 0;
    std::pair<double, double> FDragView;
    double FLastPaintMs = 0;
};

}  // namespace harrowmark::app
