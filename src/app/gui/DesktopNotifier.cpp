#include "app/gui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace harrowmark::app {

bool NotifyDesktop(const QString& Summary, const QString& Body)
{
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected()) return false;
    QDBusMessage Call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // app name, id to replace (none), icon, summary, body, actions, hints,
    // expiry (-1: the service's default).
    Call << QString("Harrowmark") << 0u << QString() << Summary << Body << QStringList() << QVariantMap() << -1;
    return Bus.send(Call);
}

}  // namespace harrowmark::app
