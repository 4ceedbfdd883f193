#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <atomic>
#include <optional>

#include "events/IEventSink.h"
#include "ui/CDesktopNotifier.h"
#include "ui/CStatusNotifierItem.h"
#include "ui/TrayKind.h"

// The notification-area icon with its menu and its balloons, on whichever tray the desktop has
// now: Qt's icon in an XEmbed tray, the program's own StatusNotifierItem on a D-Bus host.
// Right-click opens the menu, double-click (or, on a StatusNotifierItem host, which reports no
// double-click, activation) stands for "Show &Window"; every other mouse event does nothing.
// Every event that is not Information raises a balloon with its label as the title, or only
// the news of problems (SetNewsOnly); each names the job where the desktop shows it: as the
// notification's application name, or as the first line of Qt's own balloon. A paused job
// shows a greyed icon with a pause badge.
class CTrayIcon : public QObject, public IEventSink {
    Q_OBJECT
public:
    static constexpr int kMaxTipCharacters = 127;
    static constexpr int kMaxBalloonTitleCharacters = 48;
    static constexpr int kMaxBalloonTextCharacters = 200;
    // An event's notification goes as long as the desktop keeps its others: Qt's own balloon of a
    // classic tray for its usual time, a desktop notification for the server's.
    static constexpr int kClassicEventTimeout = 10000;
    static constexpr int kDesktopExpiry = -1;

    explicit CTrayIcon(TrayKind kind, QObject* parent = nullptr);
    // Removes the icon from the notification area.
    ~CTrayIcon() override;

    // Puts the icon into the notification area, or changes it, with the tip (cut to 127
    // characters) as its tooltip.
    void SetIcon(const QIcon& icon, const QString& tip);
    // The tooltip alone: its first line the title, the rest (a StatusNotifierItem shows it as
    // the tooltip's text) the job and its status.
    void SetToolTip(const QString& tip);

    // The job the balloons name; none before it is known.
    void SetJobName(const QString& name);
    // "&Pause" or "&Resume", and the icon to match.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_bPaused; }
    // "Open &Log File" is greyed when no log is kept.
    void SetLogFileEnabled(bool enabled);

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
    bool IsNewsOnly() const { return m_bNewsOnly; }
    bool OnEvents(const std::vector<CEventRow>& rows) override;

    // Nonzero when the mouse event was acted on.
    int OnTrayNotification(QSystemTrayIcon::ActivationReason reason);

signals:
    void ShowWindowCommand();
    void ShutdownCommand();
    void AboutCommand();
    // "&Pause" or "&Resume", whichever it shows.
    void PauseCommand();
    void ScanNowCommand();
    void OpenSourceFolderCommand();
    void OpenDestinationFolderCommand();
    void OpenLogFileCommand();
    // Read the configuration file again, as SIGHUP does.
    void ReloadCommand();
    // A balloon went to the desktop, already cut.
    void BalloonShown(const QString& title, const QString& text, int timeout);

private:
    void BuildMenu();
    // warning: nullopt for a balloon without an icon, else the warning (true) or the information
    // icon of an event's notification.
    void QueueBalloon(const std::string& title, const std::string& text, int timeout,
                      std::optional<bool> warning);
    void ShowBalloonNow(const QString& title, const QString& text, int timeout,
                        std::optional<bool> warning);
    void ShowOnKind();
    void ShowIcon();

    TrayKind m_kind;
    // Read by the output thread; a reload may change it while the program runs.
    std::atomic<bool> m_bNewsOnly{false};
    bool m_bHasIcon = false;
    bool m_bPaused = false;
    QIcon m_runningIcon;
    QIcon m_pausedIcon;
    QString m_strJobName;
    QMenu m_menu;
    QAction* m_pPauseItem = nullptr;
    QAction* m_pOpenLogFileItem = nullptr;
    QSystemTrayIcon m_icon;
    CStatusNotifierItem m_item;
    CDesktopNotifier m_notifier;
};
