#include "ui/CTrayIcon.h"

#include <QCursor>

#include "events/EventType.h"
#include "ui/CutText.h"

CTrayIcon::CTrayIcon(TrayKind kind, QObject* parent) : QObject(parent), m_kind(kind) {
    BuildMenu();
    // A StatusNotifierItem host draws the menu itself from what Qt exports over D-Bus.
    if (m_kind == TrayKind::StatusNotifier) m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &CTrayIcon::OnTrayNotification);
}

CTrayIcon::~CTrayIcon() {
    m_icon.hide();
}

void CTrayIcon::BuildMenu() {
    QAction* showWindow = m_menu.addAction(QStringLiteral("Show &Window"));
    connect(showWindow, &QAction::triggered, this, &CTrayIcon::ShowWindowCommand);
    connect(m_menu.addAction(QStringLiteral("&Shutdown")), &QAction::triggered, this,
            &CTrayIcon::ShutdownCommand);
    m_menu.addSeparator();
    connect(m_menu.addAction(QStringLiteral("&About...")), &QAction::triggered, this,
            &CTrayIcon::AboutCommand);
    m_menu.setDefaultAction(showWindow);  // drawn bold
}

void CTrayIcon::SetIcon(const QIcon& icon, const QString& tip) {
    m_icon.setIcon(icon);
    m_icon.setToolTip(
        QString::fromStdString(CutToCharacters(tip.toStdString(), kMaxTipCharacters)));
    m_icon.show();
}

int CTrayIcon::ShowBalloon(const std::string& title, const std::string& text, unsigned timeout) {
    const QString cutTitle =
        QString::fromStdString(CutToCharacters(title, kMaxBalloonTitleCharacters));
    const QString cutText =
        QString::fromStdString(CutToCharacters(text, kMaxBalloonTextCharacters));
    const int milliseconds = static_cast<int>(timeout);
    // Queued even on the user-interface thread, so that no caller waits for a balloon.
    QMetaObject::invokeMethod(
        this, [=, this] { ShowBalloonNow(cutTitle, cutText, milliseconds); }, Qt::QueuedConnection);
    return 1;
}

bool CTrayIcon::OnEvents(const std::vector<CEventRow>& rows) {
    for (const CEventRow& row : rows)
        if (row.type != Information)
            ShowBalloon(GetEventLabel(row.type), row.text, kEventBalloonTimeout);
    return false;
}

void CTrayIcon::ShowBalloonNow(const QString& title, const QString& text, int timeout) {
    // No icon in the balloon. Qt's own balloon of a classic tray replaces the one before it;
    // its desktop notifications would pile up, so they go through the notifier.
    if (m_kind == TrayKind::StatusNotifier)
        m_notifier.Notify(title, text, timeout);
    else
        m_icon.showMessage(title, text, QIcon(), timeout);
    emit BalloonShown(title, text, timeout);
}

int CTrayIcon::OnTrayNotification(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            if (m_kind == TrayKind::StatusNotifier) return 0;
            m_menu.popup(QCursor::pos());
            return 1;
        case QSystemTrayIcon::DoubleClick:
            emit ShowWindowCommand();
            return 1;
        case QSystemTrayIcon::Trigger:
            if (m_kind != TrayKind::StatusNotifier) return 0;
            emit ShowWindowCommand();
            return 1;
        default:
            return 0;
    }
}
