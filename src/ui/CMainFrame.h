#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <string>

#include "ui/CTrayIcon.h"
#include "ui/TrayKind.h"

class CJob;
class CSorvaneView;

// The main window: the menu bar, the event list view as its client area, a status bar with the
// job's status, and the tray icon, whose tooltip names the job and its status too; the tray
// menu's commands act on the job.
// Minimising hides it to the tray; closing it asks first, and only Yes shuts the program down.
// Without a notification area it is never hidden, since nothing would bring it back. Its place
// and size are remembered between runs; the first time it is wide enough for a typical event.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(TrayKind trayKind, QWidget* parent = nullptr);

    // "Sorvane v" and the version text: the tooltip, and the caption after the file's name.
    static QString GetTitle();

    CSorvaneView* GetView() const { return m_pView; }
    CTrayIcon& GetTrayIcon() { return m_trayIcon; }

    // The caption: the configuration file's name, " - " and the title.
    void SetJobTitle(const QString& jobTitle);

    // The job the window shows and the tray's commands act on, from now until the frame goes:
    // its status and the settings that the tray follows, a reload's too (polled, so that the
    // worker never waits for the window), and the balloons' job name.
    void SetJob(CJob& job);

    // The status shown in the status bar and in the tooltip's second line.
    QString GetStatusText() const { return m_pStatusLabel->text(); }

    // Start-up is done: to the tray, or on screen when there is no tray.
    void HideAfterStartUp();

    // The desktop's tray came, went or changed its kind. A hidden window is shown when the
    // tray goes; a window on screen only for want of a tray goes to the tray that comes.
    void SetTrayKind(TrayKind trayKind);

    // The size it first takes, with no place remembered: every column of a typical event
    // readable, at least kMinFirstSize, within the screen.
    QSize GetFirstSize() const;
    static constexpr QSize kMinFirstSize{900, 420};

    // "Show &Window": hides a visible window, shows, restores and activates a hidden one.
    void OnShowWindowCommand();
    // Another start of the job asked for the window: shown, restored and activated.
    void ShowWindow();

    // The session manager announced the end of the session: a close that follows does not ask.
    void SetSessionEnding() { m_bEndingSession = true; }

    // The session ends (or the user said Yes): shut down without asking.
    void EndSession();

signals:
    // The user confirmed the shutdown, or the session ends.
    void ShutdownRequested();
    // "R&eload Settings" in the tray menu.
    void ReloadRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildMenuBar();
    void RestoreGeometry();
    void HideToTray();
    void OnAbout();
    void OnPause();
    void OnScanNow();
    void Open(const std::string& path);
    void FollowJob();
    void ShowStatus();
    void ShowSettings();
    bool HasTray() const { return m_trayKind != TrayKind::None; }

    TrayKind m_trayKind;
    CTrayIcon m_trayIcon;
    CSorvaneView* m_pView;
    QLabel* m_pStatusLabel;
    CJob* m_pJob = nullptr;
    QString m_strJobName;
    QTimer m_statusTimer;
    std::uint64_t m_nStatusVersion = 0;
    std::uint64_t m_nSettingsVersion = 0;
    bool m_bEndingSession = false;
    // On screen only because no tray could take the window.
    bool m_bShownForWantOfTray = false;
};
