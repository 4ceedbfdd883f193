/*
 * Works out which tray the desktop has and emits KindChanged when the answer differs from the last
 * one. Bus changes go through OnBusChange, which asks again for a host; the timer goes straight to
 * Update, which looks at the XEmbed tray.
 */
#include "ui/CTrayWatcher.h"

#include <QDBusConnection>
#include <QSystemTrayIcon>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace

CTrayWatcher::CTrayWatcher(QObject* parent)
    : QObject(parent),
      m_bXEmbedUsable(!IsStatusNotifierHostRegistered()),
      m_bHostRegistered(!m_bXEmbedUsable),
      m_busWatch(kWatcher, QDBusConnection::sessionBus()) {
    connect(&m_busWatch, &QDBusServiceWatcher::serviceRegistered, this, &CTrayWatcher::OnBusChange);
    connect(&m_busWatch, &QDBusServiceWatcher::serviceUnregistered, this,
            &CTrayWatcher::OnBusChange);
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(QString(), QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                    QString::fromLatin1(signal), this, SLOT(OnBusChange()));
    // With a host present at construction no poll is needed: the kind can then only be
    // StatusNotifier or None.
    if (m_bXEmbedUsable) {
        connect(&m_xembedPoll, &QTimer::timeout, this, &CTrayWatcher::Update);
        m_xembedPoll.start(kXEmbedPollMilliseconds);
    }
    // Runs before anyone can connect to KindChanged, so the starting kind must be read with
    // GetKind.
    Update();
}

void CTrayWatcher::OnBusChange() {
    m_bHostRegistered = IsStatusNotifierHostRegistered();
    Update();
}

void CTrayWatcher::Update() {
    TrayKind kind = TrayKind::None;
    if (m_bHostRegistered)
        kind = TrayKind::StatusNotifier;
    else if (m_bXEmbedUsable && QSystemTrayIcon::isSystemTrayAvailable())
        kind = TrayKind::Classic;
    if (kind == m_kind) return;
    m_kind = kind;
    emit KindChanged(kind);
}
