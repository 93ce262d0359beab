/*
 * Draws a log's outcomes pixel column by pixel column and turns mouse, wheel and pinch input into
 * a new view or selection. The setters store what they are given and ask for a repaint; paintEvent
 * then works out the columns and the Y axis' top afresh and paints gaps, axes, columns and marks
 * over one another. Painting and input share one geometry: StampAt and XOf follow the view, YOf
 * follows FTop, which paintEvent must set before anything is painted. Panning, zooming and the
 * double click go through SetView, the one place that moves the view, holds it to the bounds and
 * emits ViewChanged. Until SetLog has given a store with outcomes, the whole plot is hatched as
 * not logged.
 */
#include "app/gui/HistoryTimeline.h"

#include "app/evidence/StampDateTime.h"
#include "app/history/HistoryReader.h"
#include "app/history/HistoryTime.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace harrowmark::app {

namespace {

// PaintAxes writes into these margins: the round-trip labels on the left, and below the plot two
// text rows of 16 pixels, starting 2 and 18 pixels under it, which BottomMargin has to hold.
constexpr int LeftMargin = 56, RightMargin = 12, TopMargin = 16, BottomMargin = 38;
constexpr int LossStrip = 10;  // above the plot
// In ms and ascending, from a second to 90 days: PaintAxes takes the first step that fits, so a
// step out of order would be passed over or taken too early.
constexpr double TickSteps[] = {1e3, 2e3, 5e3, 10e3, 15e3, 30e3, 60e3, 120e3, 300e3,
                                600e3, 900e3, 1800e3, 3600e3, 7200e3, 10800e3, 21600e3, 43200e3, 86400e3,
                                172800e3, 604800e3, 1209600e3, 2592000e3, 7776000e3};

// The band's colour for a column that lost Share of its outcomes.
QColor BandColor(double Share)
{
    const QColor Calm(150, 190, 240), Lossy(245, 150, 40);
    // A tenth lost gives T = 0.4, so red goes from 150 to 188, two fifths of the way to 245.
    const double T = std::min(1.0, Share * 4);  // a quarter lost is as orange as it gets
    return QColor::fromRgbF(static_cast<float>(Calm.redF() + (Lossy.redF() - Calm.redF()) * T),
                            static_cast<float>(Calm.greenF() + (Lossy.greenF() - Calm.greenF()) * T),
                            static_cast<float>(Calm.blueF() + (Lossy.blueF() - Calm.blueF()) * T));
}

}  // namespace

QString THistoryTimeline::OffsetText(double Stamp)
{
    return "UTC" + ZoneOffsetText(StampDateTime(Stamp));
}

THistoryTimeline::THistoryTimeline(QWidget* Parent) : QWidget(Parent)
{
    setMinimumSize(320, 160);
    setMouseTracking(false);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setToolTip("Drag: pan   Wheel: zoom   Shift+drag: select a range   Double click: everything");
}

// Only the addresses are kept. Columns uses the summary, and GapBetween and PaintGaps the gap
// list, without a null check once a store is set, so the three must be set together.
void THistoryTimeline::SetLog(const TOutcomeStore& Store, const TOutcomeSummary& Summary,
                              const std::vector<std::size_t>& Gaps, double GapMs)
{
    FStore = &Store;
    FSummary = &Summary;
    FGaps = &Gaps;
    FGapMs = GapMs;
    update();
}

void THistoryTimeline::DataChanged() { update(); }
void THistoryTimeline::SetOutages(std::vector<TOutage> Outages)
{
    FOutages = std::move(Outages);
    update();
}
void THistoryTimeline::SetRouteMarks(std::vector<TRouteMark> Marks)
{
    FRoutes = std::move(Marks);
    update();
}
void THistoryTimeline::SetThresholds(std::vector<double> Ms)
{
    FThresholds = std::move(Ms);
    update();
}
void THistoryTimeline::SetLogScale(bool On)
{
    FLogScale = On;
    update();
}
void THistoryTimeline::SetFixedTop(std::optional<double> Ms)
{
    FFixedTop = Ms;
    update();
}

// Leaves the view where it is, even if it now lies outside; the next SetView brings it in.
void THistoryTimeline::SetBounds(double From, double To)
{
    FBoundsFrom = From;
    FBoundsTo = std::max(To, From + MinSpanMs);
}

void THistoryTimeline::SetView(double From, double To)
{
    // The inner max keeps clamp's upper limit from falling below its lower one, which std::clamp
    // does not allow. A view over the edge is moved, not cut: with bounds 0 to 3,600,000, asking
    // for 3,590,000 to 3,620,000 keeps the span of 30,000 and shows 3,570,000 to 3,600,000.
    const double Span = std::clamp(To - From, MinSpanMs, std::max(MinSpanMs, FBoundsTo - FBoundsFrom));
    From = std::clamp(From, FBoundsFrom, std::max(FBoundsFrom, FBoundsTo - Span));
    // Dragging on against a bound ends here, without a repaint or a signal.
    if (From == FViewFrom && From + Span == FViewTo) return;
    FViewFrom = From;
    FViewTo = From + Span;
    update();
    emit ViewChanged();
}

// Emits even when the range is unchanged, so a slot directly connected to SelectionChanged must
// not call this unconditionally.
void THistoryTimeline::SetSelection(std::optional<std::pair<double, double>> Range)
{
    FSelection = Range;
    update();
    emit SelectionChanged();
}

QRect THistoryTimeline::PlotArea() const
{
    // At least one pixel each way, however small the widget: StampAt divides by the width.
    return QRect(LeftMargin, TopMargin + LossStrip, std::max(1, width() - LeftMargin - RightMargin),
                 std::max(1, height() - TopMargin - LossStrip - BottomMargin));
}

// The inverse of XOf, to within a pixel. X is not held to the plot, so a point in the margin gives
// a stamp outside the view.
double THistoryTimeline::StampAt(double X) const
{
    const QRect Plot = PlotArea();
    return FViewFrom + (X - Plot.left()) * (FViewTo - FViewFrom) / Plot.width();
}

int THistoryTimeline::XOf(double Stamp) const
{
    const QRect Plot = PlotArea();
    // Floor, not a plain cast: a cast rounds towards zero and would put a stamp just before the
    // view into its first column instead of the one left of it.
    return Plot.left() + static_cast<int>(std::floor((Stamp - FViewFrom) * Plot.width() / (FViewTo - FViewFrom)));
}

int THistoryTimeline::YOf(double Ms) const
{
    const QRect Plot = PlotArea();
    // The 1 added keeps 0 ms at the bottom of a log scale, where log10(0) has no value. With FTop
    // 99, 9 ms is log10(10) / log10(100) = 0.5, half way up. Values above the top are held at the
    // plot's top row.
    const double Share = FLogScale ? std::log10(1 + std::max(Ms, 0.0)) / std::log10(1 + FTop) : Ms / FTop;
    return Plot.bottom() - static_cast<int>(std::lround(std::min(Share, 1.0) * (Plot.height() - 1)));
}

std::vector<THistoryTimeline::TColumn> THistoryTimeline::Columns() const
{
    std::vector<TColumn> Columns;
    if (!FStore || FStore->Empty()) return Columns;
    const QRect Plot = PlotArea();
    Columns.resize(static_cast<std::size_t>(Plot.width()));
    // Each column starts where the one before ended, so no outcome in view is counted twice or
    // dropped between two columns.
    std::size_t First = FStore->LowerBound(FViewFrom);
    for (int X = 0; X < Plot.width(); ++X) {
        // Each column takes the outcomes from its left edge to the next's; the last includes the view's end.
        const std::size_t Last =
            X + 1 == Plot.width() ? FStore->LowerBound(FViewTo + 1) : FStore->LowerBound(StampAt(Plot.left() + X + 1));
        TColumn& C = Columns[static_cast<std::size_t>(X)];
        C.First = First;
        // Keeps the range from running backwards: the counts are unsigned, and PaintColumns
        // subtracts them.
        C.Last = std::max(First, Last);
        if (C.Last > C.First) C.Summary = FSummary->Summarize(*FStore, C.First, C.Last);
        First = C.Last;
    }
    return Columns;
}

// Goes by the 95th percentiles, not the maxima, so one slow reply does not flatten the rest; its
// whisker just stops at the top. A highest 95th percentile of 42 ms gives Wanted 46.2 and Power
// 10; 10 and 20 are too low, so the top is 50. Without replies it is 1, never 0, as YOf divides by
// it.
double THistoryTimeline::AutoTop(const std::vector<TColumn>& Columns) const
{
    double Top = 0;
    for (const TColumn& C : Columns) Top = std::max(Top, C.Summary.High);
    // Up to the next 1, 2 or 5 times a power of ten, for round labels.
    const double Wanted = std::max(1.0, Top * 1.1), Power = std::pow(10, std::floor(std::log10(Wanted)));
    for (const double Step : {1.0, 2.0, 5.0, 10.0}) {
        if (Step * Power >= Wanted) return Step * Power;
    }
    return 10 * Power;
}

// After is excluded, since a gap before outcome After lies ahead of both columns; UpTo is
// included. With a gap at 40, columns starting at outcomes 30 and 45 are parted, but those
// starting at 40 and 45 are not.
bool THistoryTimeline::GapBetween(std::size_t After, std::size_t UpTo) const
{
    // A gap index G means the gap lies just before outcome G.
    const auto It = std::upper_bound(FGaps->begin(), FGaps->end(), After);
    return It != FGaps->end() && *It <= UpTo;
}

void THistoryTimeline::paintEvent(QPaintEvent*)
{
    QElapsedTimer Clock;
    Clock.start();
    QPainter Painter(this);
    Painter.fillRect(rect(), Qt::white);
    const std::vector<TColumn> All = Columns();
    // Set before the painting below, which reads it through YOf. A fixed top under 1 ms is raised
    // to 1, so neither scale divides by zero.
    FTop = FFixedTop ? std::max(1.0, *FFixedTop) : AutoTop(All);
    PaintGaps(Painter);
    PaintAxes(Painter);
    PaintColumns(Painter, All);
    PaintMarks(Painter);
    FLastPaintMs = static_cast<double>(Clock.nsecsElapsed()) / 1e6;
}

void THistoryTimeline::PaintGaps(QPainter& Painter) const
{
    const QRect Plot = PlotArea();
    // Leaves out the columns of the two outcomes themselves: between outcomes at X 100 and 200 it
    // fills 101 to 199. A gap that leaves no whole column between them is not hatched.
    const auto Hatch = [&](double From, double To) {
        const int Left = std::max(Plot.left(), XOf(From) + 1), Right = std::min(Plot.right(), XOf(To) - 1);
        if (Right < Left) return;
        const QRect Area(Left, Plot.top(), Right - Left + 1, Plot.height());
        Painter.fillRect(Area, QColor(238, 238, 238));
        Painter.fillRect(Area, QBrush(GapColor, Qt::BDiagPattern));
        if (Area.width() > 70) {
            Painter.setPen(QColor(90, 90, 90));
            Painter.drawText(Area, Qt::AlignCenter, "not logged");
        }
    };
    if (!FStore || FStore->Empty()) {
        // A stamp 1 ms before the view falls in the column left of the plot, so the + 1 in Hatch
        // starts the hatching at the plot's very first column.
        Hatch(FViewFrom - 1, FViewTo + 1);
        return;
    }
    const double First = FStore->Outcome(0).Stamp, Last = FStore->Outcome(FStore->Count() - 1).Stamp;
    if (First - FViewFrom > 0) Hatch(FViewFrom - 1, First);
    if (FViewTo - Last > 0) Hatch(Last, FViewTo + 1);
    // Only the gaps that reach into the view.
    const std::size_t From = FStore->LowerBound(FViewFrom), To = FStore->LowerBound(FViewTo);
    // Starts at 1 at least, because the loop reads the outcome before the gap. Index To is
    // included: that outcome lies at or past the view's end, but the gap before it may reach in,
    // or even cover the whole view, when From and To are equal.
    auto It = std::lower_bound(FGaps->begin(), FGaps->end(), std::max<std::size_t>(From, 1));
    for (; It != FGaps->end() && *It <= To; ++It) {
        // To equals Count when the view ends after the last outcome; there is no outcome to read
        // at that index.
        if (*It >= FStore->Count()) break;
        Hatch(FStore->Outcome(*It - 1).Stamp, FStore->Outcome(*It).Stamp);
    }
}

void THistoryTimeline::PaintColumns(QPainter& Painter, const std::vector<TColumn>& All) const
{
    const QRect Plot = PlotArea();
    std::size_t Probes = 0;
    for (const TColumn& C : All) Probes += C.Last - C.First;
    // Fewer than one outcome to three columns, such as under 300 across 900 pixels: the line is
    // then smoothed and each median gets a dot.
    const bool Sparse = Probes * 3 < All.size();
    QPainterPath Median;
    std::vector<QPointF> Dots;
    std::optional<std::size_t> Previous;  // the last column with replies
    bool Broken = true;
    for (std::size_t I = 0; I < All.size(); ++I) {
        const TColumn& C = All[I];
        const TColumnSummary& S = C.Summary;
        // A column without outcomes does not break the line: zoomed in, probes lie many pixels
        // apart and are still joined.
        if (S.Outcomes == 0) continue;
        const int X = Plot.left() + static_cast<int>(I);
        if (S.Lost > 0) {
            // At least 3 pixels, so that a rare loss can be seen: 1 lost of 100 would round to 0,
            // half lost gives 5, all lost the full 10.
            const int Height = std::max(3, static_cast<int>(std::lround(LossStrip * S.Lost / double(S.Outcomes))));
            Painter.fillRect(X, Plot.top() - Height, 1, Height, LossColor);
        }
        // Nothing but losses: there is no median to draw, and the line must not run across as if
        // replies had come.
        if (S.Replies() == 0) {
            Broken = true;
            continue;
        }
        // The whisker goes first and the band over it, so it shows only beyond the band. Y grows
        // downwards, hence minimum less maximum; the + 1 leaves a pixel when both are equal.
        Painter.fillRect(X, YOf(S.Maximum), 1, YOf(S.Minimum) - YOf(S.Maximum) + 1, QColor(205, 205, 215));
        Painter.fillRect(X, YOf(S.High), 1, YOf(S.Low) - YOf(S.High) + 1,
                         BandColor(static_cast<double>(S.Lost) / static_cast<double>(S.Outcomes)));
        const QPointF At(X + 0.5, YOf(S.Median));
        if (Broken || !Previous || GapBetween(All[*Previous].First, C.First)) {
            Median.moveTo(At);
        } else {
            Median.lineTo(At);
        }
        if (Sparse) Dots.push_back(At);
        Broken = false;
        Previous = I;
    }
    Painter.save();
    Painter.setClipRect(Plot);
    Painter.setRenderHint(QPainter::Antialiasing, Sparse);
    // A thin line is drawn pixel by pixel; a wider one is stroked, which a
    // line that changes every column makes many times slower.
    Painter.setPen(QPen(MedianColor, Sparse ? 1.5 : 1));
    Painter.drawPath(Median);
    // Only after drawPath, which would fill the median line as a closed shape if a brush were set.
    Painter.setBrush(MedianColor);
    for (const QPointF& Dot : Dots) Painter.drawEllipse(Dot, 2.5, 2.5);
    Painter.restore();
}

void THistoryTimeline::PaintMarks(QPainter& Painter) const
{
    const QRect Plot = PlotArea();
    Painter.save();
    // Takes in the loss strip, which the route lines run up into.
    Painter.setClipRect(Plot.adjusted(0, -LossStrip, 0, 0));
    for (const TOutage& O : FOutages) {
        if (O.End < FViewFrom || O.Start > FViewTo) continue;
        // An outage shorter than a column still gets one pixel.
        const int Left = XOf(O.Start), Right = std::max(Left, XOf(O.End));
        Painter.fillRect(QRect(Left, Plot.top(), Right - Left + 1, Plot.height()), QColor(255, 0, 0, 36));
    }
    for (const double Ms : FThresholds) {
        // YOf would hold a level above the top at the plot's upper edge, where it would read as a
        // lower one.
        if (Ms <= 0 || Ms > FTop) continue;
        Painter.setPen(QPen(ThresholdColor, 1, Qt::DashLine));
        Painter.drawLine(Plot.left(), YOf(Ms), Plot.right(), YOf(Ms));
        Painter.drawText(Plot.left() + 4, YOf(Ms) - 3, QString("alert %1 ms").arg(Ms));
    }
    for (const TRouteMark& R : FRoutes) {
        if (R.Stamp < FViewFrom || R.Stamp > FViewTo) continue;
        const int X = XOf(R.Stamp);
        Painter.setPen(QPen(RouteColor, 1, Qt::DashDotLine));
        Painter.drawLine(X, Plot.top() - LossStrip, X, Plot.bottom());
        Painter.setBrush(RouteColor);
        Painter.drawPolygon(QPolygon({QPoint(X - 4, Plot.top()), QPoint(X + 4, Plot.top()), QPoint(X, Plot.top() + 6)}));
    }
    if (FSelection) {
        const int Left = XOf(FSelection->first), Right = std::max(Left, XOf(FSelection->second));
        const QRect Area(Left, Plot.top(), Right - Left + 1, Plot.height());
        Painter.fillRect(Area, QColor(0, 120, 255, 48));
        Painter.setPen(QColor(0, 90, 220));
        Painter.drawRect(Area.adjusted(0, 0, -1, -1));
    }
    Painter.restore();
}

void THistoryTimeline::PaintAxes(QPainter& Painter) const
{
    const QRect Plot = PlotArea();
    Painter.setPen(QColor(120, 120, 120));
    // An outline drawn with a one-pixel pen reaches a pixel further right and down than the
    // rectangle, hence the - 1.
    Painter.drawRect(Plot.adjusted(0, 0, -1, -1));
    // The round-trip axis: five lines, on a log scale at 1, 10, 100 ... ms.
    std::vector<double> Levels;
    if (FLogScale) {
        for (double Ms = 1; Ms <= FTop; Ms *= 10) Levels.push_back(Ms);
    } else {
        for (int K = 1; K <= 4; ++K) Levels.push_back(FTop * K / 4);
    }
    for (const double Ms : Levels) {
        Painter.setPen(QColor(225, 225, 225));
        Painter.drawLine(Plot.left() + 1, YOf(Ms), Plot.right() - 1, YOf(Ms));
        Painter.setPen(Qt::black);
        Painter.drawText(QRect(0, YOf(Ms) - 8, LeftMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(Ms, 'g', 4));
    }
    Painter.drawText(QRect(0, Plot.bottom() - 8, LeftMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter, "0 ms");
    // The time axis: the smallest step that leaves room for each label.
    const double Span = FViewTo - FViewFrom;
    // Allows 95 pixels a label: a plot 950 wide takes 10 steps, so an hour's view needs at least
    // 360 s and gets 600 s. If no step fits, the longest stays.
    double Step = TickSteps[std::size(TickSteps) - 1];
    for (const double S : TickSteps) {
        if (Span / S <= Plot.width() / 95.0) {
            Step = S;
            break;
        }
    }
    // Starts at the first multiple of the step in view, so ticks stay on round times while
    // panning. Stamps count local time, which makes multiples of a day local midnights.
    for (double T = std::ceil(FViewFrom / Step) * Step; T <= FViewTo; T += Step) {
        const int X = XOf(T);
        const std::string Text = HistoryTimeText(T);  // yyyy-mm-dd hh:mm:ss
        const bool Midnight = std::fmod(T, MsPerDay) == 0;
        // Cut from fixed places in the text, so it depends on that layout. Between steps of a
        // minute and a day, midnight shows mm-dd instead of 00:00, to tell the days apart.
        const std::string Label = Step >= MsPerDay ? Text.substr(0, 10)
                                  : Step < 60e3    ? Text.substr(11)
                                  : Midnight       ? Text.substr(5, 5)
                                                   : Text.substr(11, 5);
        Painter.setPen(QColor(225, 225, 225));
        Painter.drawLine(X, Plot.top() + 1, X, Plot.bottom() - 1);
        // A label cut by the edge would read as another time.
        const QString Shown = QString::fromStdString(Label);
        if (X + Painter.fontMetrics().horizontalAdvance(Shown) / 2 >= width()) continue;
        Painter.setPen(Qt::black);
        Painter.drawText(QRect(X - 60, Plot.bottom() + 2, 120, 16), Qt::AlignHCenter | Qt::AlignTop, Shown);
    }
    // The two differ when the zone's offset changes within the view, as at the start of daylight
    // saving time; both are then written.
    const QString From = OffsetText(FViewFrom), To = OffsetText(FViewTo);
    Painter.drawText(QRect(Plot.left(), Plot.bottom() + 18, Plot.width(), 16), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(HistoryTimeText(FViewFrom)) + "  local time, " +
                         (From == To ? From : From + " to " + To));
    Painter.drawText(QRect(Plot.left(), Plot.bottom() + 18, Plot.width(), 16), Qt::AlignRight | Qt::AlignTop,
                     QString::fromStdString(HistoryTimeText(FViewTo)));
}

// Keeps the stamp under AroundX in place. In a view of 0 to 100,000 with the pointer a quarter in,
// Factor 0.5 gives 12,500 to 62,500, and 25,000 is still a quarter in. The least span is applied
// here as well as in SetView; otherwise zooming in at the limit would push the view sideways. Near
// a bound SetView may still shift it.
void THistoryTimeline::Zoom(double Factor, double AroundX)
{
    const double Around = StampAt(AroundX);
    const double Span = std::max(MinSpanMs, (FViewTo - FViewFrom) * Factor);
    const double Share = (Around - FViewFrom) / (FViewTo - FViewFrom);
    SetView(Around - Span * Share, Around - Span * Share + Span);
}

void THistoryTimeline::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return;
    FDragX = Event->position().x();
    FDragStamp = StampAt(FDragX);
    FDragView = {FViewFrom, FViewTo};
    FDrag = Event->modifiers() & Qt::ShiftModifier ? TDrag::Select : TDrag::Pan;
}

void THistoryTimeline::mouseMoveEvent(QMouseEvent* Event)
{
    const double X = Event->position().x();
    if (FDrag == TDrag::Pan) {
        // Measured from the press and the view it had then, not from the last move, so rounding
        // does not add up and a drag pushed past a bound picks up again at the same spot. 100
        // pixels to the right on a plot 1000 wide showing 60 s moves the view 6 s back.
        const double Shift = (X - FDragX) * (FDragView.second - FDragView.first) / PlotArea().width();
        SetView(FDragView.first - Shift, FDragView.second - Shift);
    } else if (FDrag == TDrag::Select && std::abs(X - FDragX) >= 3) {
        const double At = std::clamp(StampAt(X), FViewFrom, FViewTo);
        // Ordered, so a drag to the left also gives a range whose first stamp is not above its
        // second. SelectionChanged waits for the release.
        FSelection = std::make_pair(std::min(At, FDragStamp), std::max(At, FDragStamp));
        update();
    }
}

void THistoryTimeline::mouseReleaseEvent(QMouseEvent* Event)
{
    if (FDrag == TDrag::Select) {
        // Takes in the final position; it needs FDrag still set to Select, so the reset comes
        // last.
        mouseMoveEvent(Event);
        // Judged by where the button comes up: a drag brought back to within 3 pixels of its start
        // clears the range too.
        if (std::abs(Event->position().x() - FDragX) < 3) FSelection.reset();
        emit SelectionChanged();
    }
    FDrag = TDrag::None;
}

// Qt sends this in place of the second press, so no drag starts and the release that follows does
// nothing.
void THistoryTimeline::mouseDoubleClickEvent(QMouseEvent*)
{
    SetView(FBoundsFrom, FBoundsTo);
}

void THistoryTimeline::wheelEvent(QWheelEvent* Event)
{
    // Qt counts 120 to a notch of a common wheel; finer devices send parts of it. One notch up
    // scales the span by 0.8, two by 0.64, and as many down undo it, unless a limit was met.
    const double Notches = Event->angleDelta().y() / 120.0;
    if (Notches != 0) Zoom(std::pow(1.25, -Notches), Event->position().x());
    Event->accept();
}

bool THistoryTimeline::event(QEvent* Event)
{
    if (Event->type() == QEvent::NativeGesture) {
        auto* Gesture = static_cast<QNativeGestureEvent*>(Event);
        if (Gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the change since the last event: 0.1 means a tenth larger, so the span
            // shrinks to 1 / 1.1 of itself.
            Zoom(1 / (1 + Gesture->value()), Gesture->position().x());
            return true;
        }
    }
    if (Event->type() == QEvent::Gesture) {
        auto* Gestures = static_cast<QGestureEvent*>(Event);
        if (auto* Pinch = static_cast<QPinchGesture*>(Gestures->gesture(Qt::PinchGesture))) {
            // scaleFactor is likewise the step since the last event, not the total of the pinch,
            // so the steps multiply up. The centre comes in screen coordinates, while Zoom wants
            // the widget's own.
            if (Pinch->scaleFactor() > 0) Zoom(1 / Pinch->scaleFactor(), mapFromGlobal(Pinch->centerPoint()).x());
            Gestures->accept(Pinch);
            return true;
        }
    }
    // The base class hands events to paintEvent and to the mouse and wheel handlers, so whatever
    // is not dealt with above has to reach it.
    return QWidget::event(Event);
}

}  // namespace harrowmark::app
