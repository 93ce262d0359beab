/*
 * Shows the alert level as a coloured disc in the system tray and turns clicks and menu choices
 * into the signals ShowWindowAsked and QuitAsked, leaving the action to whoever is connected. Show
 * remembers the level last drawn, so it can be called often at little cost.
 */
#include "app/gui/AlertTray.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace harrowmark::app {

namespace {

QIcon Disc(const QColor& Colour)
{
    QPixmap Pixmap(32, 32);
    // A new pixmap is uninitialised; this makes the corners around the disc see-through.
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(Colour.darker(160), 2));
    Painter.setBrush(Colour);
    // The inset leaves room for the pen: half its width of 2 lies outside the ellipse, so the
    // outline spans 2 to 30 of the 32 pixels.
    Painter.drawEllipse(QRectF(3, 3, 26, 26));
    return QIcon(Pixmap);
}

}  // namespace

TAlertTray::TAlertTray(QObject* Parent)
    : QObject(Parent), FMenu(std::make_unique<QMenu>()), FIcon(new QSystemTrayIcon(this))
{
    FIcon->setObjectName("TrayIcon");
    connect(FMenu->addAction("Show Harrowmark"), &QAction::triggered, this, &TAlertTray::ShowWindowAsked);
    connect(FMenu->addAction("Quit"), &QAction::triggered, this, &TAlertTray::QuitAsked);
    // The icon does not take ownership of the menu, so FMenu has to keep it alive.
    FIcon->setContextMenu(FMenu.get());
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        // Other reasons, such as the click that opens the context menu, must not bring up the
        // window.
        if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick) emit ShowWindowAsked();
    });
    // Comes before FIcon->show() so that the icon has an image when it appears.
    Show(TAlertLevel::Ok, "Harrowmark");
    FIcon->show();
}

TAlertTray::~TAlertTray() = default;

QColor TAlertTray::Colour(TAlertLevel Level)
{
    switch (Level) {
    case TAlertLevel::Ok: return QColor(0x2e, 0xa0, 0x43);
    case TAlertLevel::Warning: return QColor(0xf0, 0xa8, 0x00);
    case TAlertLevel::Critical: return QColor(0xd0, 0x21, 0x21);
    }
    // Reached only by a value outside the enumerators above.
    return Qt::gray;
}

void TAlertTray::Show(TAlertLevel Level, const QString& ToolTip)
{
    // Drawn again only when the level changes: this runs after every outcome.
    if (!FDrawn || Level != FLevel) FIcon->setIcon(Disc(Colour(Level)));
    FDrawn = true;
    FLevel = Level;
    if (FIcon->toolTip() != ToolTip) FIcon->setToolTip(ToolTip);
}

QString TAlertTray::ToolTip() const
{
    return FIcon->toolTip();
}

}  // namespace harrowmark::app
