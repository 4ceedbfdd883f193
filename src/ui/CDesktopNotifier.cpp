/*
 * Sends desktop notifications one at a time without blocking, each naming the id of the one it
 * replaces. Notify sends at once or, while a reply is due, keeps the notification in m_waiting;
 * OnReply stores the id and sends what waits.
 */
#include "ui/CDesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "ui/Markup.h"

CDesktopNotifier::CDesktopNotifier(QObject* parent) : QObject(parent) {}

void CDesktopNotifier::Notify(const QString& title, const QString& text, int timeout,
                              const QString& iconName) {
    const Notification notification{title, text, timeout, iconName};
    // Only the newest waits: if B and C come while A is unanswered, C overwrites B and then
    // replaces A on the screen.
    if (m_bWaiting)
        m_waiting = notification;
    else
        Send(notification);
}

void CDesktopNotifier::Send(const Notification& notification) {
    // The types of the arguments make up the call's D-Bus signature, so the id has to stay a uint
    // and the timeout an int.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Application name, id to replace, icon, title, text, no actions, no hints, timeout. Servers
    // read the text as markup, and some the application name too; the title is plain text.
    call << EscapedMarkup(m_strApplicationName) << m_nShownId << notification.iconName
         << notification.title << EscapedMarkup(notification.text) << QStringList() << QVariantMap()
         << notification.timeout;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    m_bWaiting = true;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &CDesktopNotifier::OnReply);
}

void CDesktopNotifier::OnReply(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<uint> reply = *call;
    // After an error the last known id stays; 0, the initial value, replaces nothing.
    if (reply.isValid()) m_nShownId = reply.value();
    call->deleteLater();
    // Cleared before Send, which sets it again for the next reply.
    m_bWaiting = false;
    if (!m_waiting) return;
    const Notification next = *m_waiting;
    m_waiting.reset();
    Send(next);
}
