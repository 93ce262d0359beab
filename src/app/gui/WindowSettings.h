#pragma once
// The window's settings kept between runs: the host, the ribbon's number boxes
// (interval, timeout, size, axes), its switches, the alert rules dialog's boxes
// and alert program,
// and the window's size, in the user's configuration folder
// ($XDG_CONFIG_HOME/harrowmark/harrowmark.ini, by default under ~/.config).
// The values the window was built with are taken as the defaults, and
// RestoreDefaults puts them back.
//
// The controls are found by their objectName under the window's ribbon and
// its "AlertRules" dialog, so a control added there is kept without a change
// here. A stored value that
// does not fit its control (a missing key, a foreign type) leaves the control
// as it is. User-interface thread only; the window must outlive the object.

#include <QSettings>
#include <QSize>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class QWidget;

namespace harrowmark::app {

class TWindowSettings {
public:
    explicit TWindowSettings(QWidget& Window);

    // The store in the user's configuration folder.
    static std::unique_ptr<QSettings> UserStore();

    void Load(QSettings& Store);
    void Save(QSettings& Store) const;
    void RestoreDefaults();

private:
    std::map<QString, QVariant> Current() const;
    void Apply(const std::map<QString, QVariant>& Values);

    QWidget& FWindow;
    std::map<QString, QVariant> FDefaults;  // control name -> value, "size" -> window size
};

}  // namespace harrowmark::app
