#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QDBusPendingCallWatcher;

// Desktop notifications over D-Bus (org.freedesktop.Notifications) where each one replaces
// the one before it, as the single balloon of a tray icon does. A notification waits while the
// server has not yet told the id of the one before, so that a burst still leaves only one.
class CDesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit CDesktopNotifier(QObject* parent = nullptr);

    // The application name the desktop shows with each notification; "Sorvane" until set.
    void SetApplicationName(const QString& name) { m_strApplicationName = name; }

    // iconName: a freedesktop icon name, or empty for none; a timeout of -1 leaves the expiry to
    // the desktop.
    void Notify(const QString& title, const QString& text, int timeout,
                const QString& iconName = QString());

private:
    struct Notification {
        QString title;
        QString text;
        int timeout;
        QString iconName;
    };

    void Send(const Notification& notification);
    void OnReply(QDBusPendingCallWatcher* call);

    QString m_strApplicationName = QStringLiteral("Sorvane");
    uint m_nShownId = 0;
    bool m_bWaiting = false;
    std::optional<Notification> m_waiting;
};
