/*
 * Gathers the outcomes into one slot per pixel column and then paints the slots, so the number of
 * lines drawn depends on the plot's width and not on the number of points. Outage bands and
 * columns share one mapping from stamp to x. The y scale is known only once all points are
 * gathered, so that loop must come before the reply lines. Later painting covers earlier: white
 * ground, outage bands, reply lines, loss marks, then frame and labels.
 */
#include "app/evidence/EvidenceGraph.h"

#include "app/history/HistoryTime.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace harrowmark::app {

namespace {

struct TColumn {
    double Low = 0, High = -1;  // High < Low: no reply in it
    bool Lost = false;
};

}  // namespace

void DrawEvidenceGraph(QPainter& Painter, const QRect& Area, const TEvidence& Evidence)
{
    const QFontMetrics Metrics = Painter.fontMetrics();
    const int Left = Metrics.horizontalAdvance("00000 ms") + 8, Bottom = Metrics.height() + 6;
    const QRect Plot(Area.left() + Left, Area.top() + 4, Area.width() - Left - 8, Area.height() - Bottom - 8);
    Painter.fillRect(Area, Qt::white);
    // At least 1, so a range whose ends coincide does not divide by zero.
    const double Span = std::max(Evidence.To - Evidence.From, 1.0);
    const auto XOf = [&](double Stamp) {
        // From maps to the first column and To to the last: in a plot 1000 wide, a stamp half-way
        // gives column 499. Stamps outside the range are clamped to an edge, which keeps the index
        // into Columns within bounds.
        return Plot.left() + static_cast<int>(std::clamp((Stamp - Evidence.From) / Span, 0.0, 1.0) * (Plot.width() - 1));
    };
    for (const TOutage& O : Evidence.Outages) {
        // Both corners belong to the rectangle, so even the shortest outage is two pixels wide.
        Painter.fillRect(QRect(QPoint(XOf(O.Start), Plot.top()), QPoint(std::max(XOf(O.End), XOf(O.Start) + 1), Plot.bottom())),
                         QColor(255, 210, 210));
    }
    std::vector<TColumn> Columns(static_cast<std::size_t>(std::max(Plot.width(), 1)));
    double Top = 1;
    for (const THistoryPoint& P : Evidence.Points) {
        TColumn& C = Columns[static_cast<std::size_t>(XOf(P.Stamp) - Plot.left())];
        if (!P.Outcome.Received) {
            C.Lost = true;
            continue;
        }
        const double Ms = P.Outcome.RoundTripMs;
        // The first reply of a column replaces the "no reply" marking; later ones only widen the
        // span.
        if (C.High < C.Low) C.Low = C.High = Ms;
        C.Low = std::min(C.Low, Ms);
        C.High = std::max(C.High, Ms);
        // Leaves a tenth of headroom: a slowest reply of 200 ms gives a top of 220.
        Top = std::max(Top, Ms * 1.1);
    }
    // Pixel rows grow downwards, so 0 ms lies on the bottom row and Top on the first one.
    const auto YOf = [&](double Ms) { return Plot.bottom() - static_cast<int>(Ms / Top * (Plot.height() - 1)); };
    Painter.setPen(QPen(Qt::red, 1));
    for (std::size_t I = 0; I < Columns.size(); ++I) {
        const int X = Plot.left() + static_cast<int>(I);
        if (Columns[I].High >= Columns[I].Low) Painter.drawLine(X, YOf(Columns[I].Low), X, YOf(Columns[I].High));
    }
    Painter.setPen(QPen(QColor(0, 70, 200), 1));
    for (std::size_t I = 0; I < Columns.size(); ++I) {
        const int X = Plot.left() + static_cast<int>(I);
        if (Columns[I].Lost) Painter.drawLine(X, Plot.top(), X, Plot.top() + 6);
    }
    Painter.setPen(Qt::black);
    Painter.drawRect(Plot);
    Painter.drawText(QRect(Area.left(), Plot.top(), Left - 4, Metrics.height()), Qt::AlignRight,
                     QString("%1 ms").arg(std::lround(Top)));
    Painter.drawText(QRect(Area.left(), Plot.bottom() - Metrics.height(), Left - 4, Metrics.height()), Qt::AlignRight,
                     "0 ms");
    const QRect Times(Plot.left(), Plot.bottom() + 4, Plot.width(), Metrics.height());
    Painter.drawText(Times, Qt::AlignLeft, QString::fromStdString(HistoryTimeText(Evidence.From)));
    Painter.drawText(Times, Qt::AlignRight, QString::fromStdString(HistoryTimeText(Evidence.To)));
}

QImage EvidenceGraphImage(const TEvidence& Evidence, QSize Size)
{
    // The new image's pixels are uninitialised; the white fill in DrawEvidenceGraph covers them
    // all.
    QImage Image(Size, QImage::Format_RGB32);
    QPainter Painter(&Image);
    DrawEvidenceGraph(Painter, Image.rect(), Evidence);
    return Image;
}

}  // namespace harrowmark::app
