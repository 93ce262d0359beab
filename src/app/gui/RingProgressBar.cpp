/*
 * Draws a ring of blocks that turns while the widget is enabled and stands grey while it is
 * disabled. A timer advances FPhase and asks for a repaint, and paintEvent derives each block's
 * fade from it. Enable and show events go through FollowState, which starts or stops the timer, so
 * no ticks are spent on a ring nobody can see.
 */
#include "app/gui/RingProgressBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace harrowmark::app {

TRingProgressBar::TRingProgressBar(QWidget* Parent) : QWidget(Parent)
{
    FAnimation.setInterval(80);
    connect(&FAnimation, &QTimer::timeout, this, [this] {
        FPhase = (FPhase + 1) % Blocks;
        update();
    });
    setEnabled(false);
}

void TRingProgressBar::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::EnabledChange) {
        FollowState();
        update();
    }
    QWidget::changeEvent(Event);
}

void TRingProgressBar::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    FollowState();
}

void TRingProgressBar::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    // A minimised window still counts as visible here.
    FAnimation.stop();
}

void TRingProgressBar::FollowState()
{
    if (isEnabled() && isVisible() && !window()->isMinimized()) {
        // Starting an active timer would restart its interval, so a running one is left alone.
        if (!FAnimation.isActive()) FAnimation.start();
    } else {
        FAnimation.stop();
    }
}

void TRingProgressBar::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    const double Side = std::min(width(), height());
    const double Outer = Side / 2 - 2;
    const QSizeF Block(Outer * 0.42, Outer * 0.16);
    Painter.translate(width() / 2.0, height() / 2.0);
    for (int I = 0; I < Blocks; ++I) {
        // Blocks behind the running one fade out, like a comet's tail.
        const int Behind = (FPhase - I + Blocks) % Blocks;
        QColor Colour = isEnabled() ? QColor(200, 30, 30) : QColor(190, 190, 190);
        // The block at FPhase is opaque, one half a turn behind has 1.0 - 0.5 * 1.2 = 0.4, and the
        // oldest stay at 0.15.
        if (isEnabled()) Colour.setAlphaF(std::max(0.15, 1.0 - Behind / double(Blocks) * 1.2));
        Painter.save();
        Painter.rotate(360.0 / Blocks * I);
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(Colour);
        Painter.drawRoundedRect(QRectF(QPointF(Outer - Block.width(), -Block.height() / 2), Block), 2, 2);
        Painter.restore();
    }
}

void TRingProgressBar::mousePressEvent(QMouseEvent* Event)
{
    emit Clicked(Event->modifiers());
}

// Qt delivers the second press of a quick pair here instead of to mousePressEvent.
void TRingProgressBar::mouseDoubleClickEvent(QMouseEvent* Event)
{
    emit Clicked(Event->modifiers());
}

}  // namespace harrowmark::app
