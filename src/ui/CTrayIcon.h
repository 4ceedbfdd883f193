#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include "events/IEventSink.h"
#include "ui/CDesktopNotifier.h"
#include "ui/CStatusNotifierItem.h"
#include "ui/TrayKind.h"

// The notification-area icon with its menu and its balloons, on whichever tray the desktop has
// now: Qt's icon in an XEmbed tray, the program's own StatusNotifierItem on a D-Bus host.
// Right-click opens the menu, double-click (or, on a StatusNotifierItem host, which reports no
// double-click, activation) stands for "Show &Window"; every other mouse event does nothing.
// Every event that is not Information raises a balloon with its label as the title, or only
// the news of problems (SetNewsOnly).
class CTrayIcon : public QObject, public IEventSink {
    Q_OBJECT
public:
    static constexpr int kMaxTipCharacters = 127;
    static constexpr int kMaxBalloonTitleCharacters = 48;
    static constexpr int kMaxBalloonTextCharacters = 200;
    static constexpr unsigned kEventBalloonTimeout = 5000;

    explicit CTrayIcon(TrayKind kind, QObject* parent = nullptr);
    // Removes the icon from the notification area.
    ~CTrayIcon() override;

    // Puts the icon into the notification area, or changes it, with the tip (cut to 127
    // characters) as its tooltip.
    void SetIcon(const QIcon& icon, const QString& tip);

    // The desktop's tray has changed: the icon moves to it, and balloons take its form.
    void SetKind(TrayKind kind);
    TrayKind GetKind() const { return m_kind; }
    CStatusNotifierItem& GetStatusNotifierItem() { return m_item; }

    QString GetToolTip() const { return m_icon.toolTip(); }
    QMenu& GetMenu() { return m_menu; }

    // Any thread: the balloon is handed to the user-interface thread without waiting for it.
    int ShowBalloon(const std::string& title, const std::string& text, unsigned timeout);

    // Only problems that are new or changed, and problems gone, raise balloons (Notify=news).
    void SetNewsOnly(bool newsOnly) { m_bNewsOnly = newsOnly; }
    bool OnEvents(const std::vector<CEventRow>& rows) override;

    // Nonzero when the mouse event was acted on.
    int OnTrayNotification(QSystemTrayIcon::ActivationReason reason);

signals:
    void ShowWindowCommand();
    void ShutdownCommand();
    void AboutCommand();
    // A balloon went to the desktop, already cut.
    void BalloonShown(const QString& title, const QString& text, int timeout);

private:
    void BuildMenu();
    void ShowBalloonNow(const QString& title, const QString& text, int timeout);
    void ShowOnKind();

    TrayKind m_kind;
    // Read by the output thread; set before the icon is added to the hub.
    bool m_bNewsOnly = false;
    bool m_bHasIcon = false;
    QMenu m_menu;
    QSystemTrayIcon m_icon;
    CStatusNotifierItem m_item;
    CDesktopNotifier m_notifier;
};
