#pragma once
// The tray icon: a disc coloured by the alerts' highest level (green ok,
// amber warning, red critical) whose tooltip names the host, the level and
// each rule above ok; a click shows the window again, its menu shows it or
// quits. The icon exists also where the desktop has no tray (it then stays
// unseen); the window only hides to a tray that is there.
// User-interface thread only.

#include "app/core/AlertRule.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace harrowmark::app {

class TAlertTray final : public QObject {
    Q_OBJECT
public:
    explicit TAlertTray(QObject* Parent);
    ~TAlertTray() override;

    void Show(TAlertLevel Level, const QString& ToolTip);
    TAlertLevel Level() const { return FLevel; }
    QString ToolTip() const;
    // The colour the icon is drawn in for Level.
    static QColor Colour(TAlertLevel Level);
    QSystemTrayIcon& Icon() { return *FIcon; }

signals:
    void ShowWindowAsked();
    void QuitAsked();

private:
    std::unique_ptr<QMenu> FMenu;
    QSystemTrayIcon* FIcon;
    TAlertLevel FLevel = TAlertLevel::Ok;
    bool FDrawn = false;
};

}  // namespace harrowmark::app
