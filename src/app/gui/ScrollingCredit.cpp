/*
 * Shows a fixed HTML text with a painted picture and moves its hidden vertical scroll bar one step
 * at each timer tick. The constructor registers the picture under its URL before the first HTML
 * that refers to it is set. Showing the widget starts the timer and hiding stops it, while a
 * resize sets the HTML again if the picture's side has changed.
 */
#include "app/gui/ScrollingCredit.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace harrowmark::app {

namespace {

const char* const CreditHtml = R"(
<p align="center"><b>Harrowmark</b></p>
<p align="center">A ping monitor for one operator.<br>
Copyright &copy; 2026 the Harrowmark developers.</p>
<p align="center"><a href="https://harrowmark.example/">harrowmark.example</a></p>
<p align="center"><img src="harrowmark:picture" width="%1" height="%1"></p>
)";

}  // namespace

TScrollingCredit::TScrollingCredit(QWidget* Parent) : QTextBrowser(Parent)
{
    setOpenExternalLinks(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->addResource(QTextDocument::ImageResource, QUrl("harrowmark:picture"), Picture());
    FitPicture();
    FScroll.setInterval(50);
    connect(&FScroll, &QTimer::timeout, this, &TScrollingCredit::Step);
}

void TScrollingCredit::showEvent(QShowEvent* Event)
{
    QTextBrowser::showEvent(Event);
    FScroll.start();
}

void TScrollingCredit::hideEvent(QHideEvent* Event)
{
    QTextBrowser::hideEvent(Event);
    FScroll.stop();
}

void TScrollingCredit::resizeEvent(QResizeEvent* Event)
{
    QTextBrowser::resizeEvent(Event);
    FitPicture();
}

// A viewport 300 wide with a document margin of 4 gives a side of 300 - 8 - 4 = 288.
void TScrollingCredit::FitPicture()
{
    // The picture is drawn at the box's width, so none of it lies beyond the
    // right edge, where a credit that only scrolls upwards would never show it.
    const int Side = std::max(16, viewport()->width() - 2 * static_cast<int>(document()->documentMargin()) - 4);
    // Setting the HTML lays the whole document out again, so an unchanged side is left alone. The
    // field starts at 0 and a side is at least 16, so the constructor's call gets past this test.
    if (Side == FPictureSide) return;
    FPictureSide = Side;
    setHtml(QString(CreditHtml).arg(Side));
}

void TScrollingCredit::Step()
{
    QScrollBar* Bar = verticalScrollBar();
    // When the whole text fits, the maximum is 0 and the bar stays at 0.
    Bar->setValue(Bar->value() >= Bar->maximum() ? 0 : Bar->value() + 1);
}

QImage TScrollingCredit::Picture()
{
    QImage Image(400, 400, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(QColor(200, 30, 30), 18));
    Painter.drawEllipse(QRectF(40, 40, 320, 320));
    // A round-trip trace across the ring: calm, one spike, calm.
    QPainterPath Trace;
    Trace.moveTo(70, 230);
    for (int X = 70; X <= 330; X += 4) {
        // A bell curve round X = 200: about 148 high at X = 198 and next to nothing by X = 254. It
        // is subtracted below because Y grows downwards.
        const double Spike = std::exp(-std::pow((X - 200) / 18.0, 2)) * 150;
        Trace.lineTo(X, 230 - Spike - 8 * std::sin(X / 9.0));
    }
    Painter.setPen(QPen(QColor(40, 40, 40), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    Painter.drawPath(Trace);
    return Image;
}

}  // namespace harrowmark::app
