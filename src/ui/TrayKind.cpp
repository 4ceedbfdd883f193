#include "ui/TrayKind.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QSystemTrayIcon>

namespace {

// The test Qt makes before it puts its icon on D-Bus instead of into an XEmbed tray.
bool IsStatusNotifierHostRegistered() {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher)) return false;
    QDBusInterface interface(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return interface.property("IsStatusNotifierHostRegistered").toBool();
}

}  // namespace

TrayKind DetectTrayKind() {
    if (IsStatusNotifierHostRegistered()) return TrayKind::StatusNotifier;
    return QSystemTrayIcon::isSystemTrayAvailable() ? TrayKind::Classic : TrayKind::None;
}
