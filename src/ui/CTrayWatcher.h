#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

#include "ui/TrayKind.h"

// Keeps watching how the desktop shows tray icons, from start to end, since a panel may come
// after the program (an autostart before the panel) or go and come back (a panel restart): a
// StatusNotifierWatcher with a registered host on the session bus, which wins where both are
// there, else an XEmbed tray, the owner of the _NET_SYSTEM_TRAY_S<n> selection.
class CTrayWatcher : public QObject {
    Q_OBJECT
public:
    // How often the XEmbed selection's owner is looked at; the bus tells its changes itself.
    static constexpr int kXEmbedPollMilliseconds = 500;

    explicit CTrayWatcher(QObject* parent = nullptr);

    TrayKind GetKind() const { return m_kind; }

signals:
    void KindChanged(TrayKind kind);

private slots:
    void OnBusChange();

private:
    void Update();

    // Qt puts its own icon on the bus, not into an XEmbed tray, when a host was registered as it
    // made its first icon; then an XEmbed tray is of no use.
    const bool m_bXEmbedUsable;
    bool m_bHostRegistered;
    TrayKind m_kind = TrayKind::None;
    QDBusServiceWatcher m_busWatch;
    QTimer m_xembedPoll;
};
