#pragma once

#include <QMainWindow>

#include "ui/CTrayIcon.h"
#include "ui/TrayKind.h"

class CSorvaneView;

// The main window: the menu bar, the event list view as its client area, and the tray icon.
// Minimising hides it to the tray; closing it asks first, and only Yes shuts the program down.
// Without a notification area it is never hidden, since nothing would bring it back.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(TrayKind trayKind, QWidget* parent = nullptr);

    // "Sorvane v" and the version text: the tooltip, and the caption after the file's name.
    static QString GetTitle();

    CSorvaneView* GetView() const { return m_pView; }
    CTrayIcon& GetTrayIcon() { return m_trayIcon; }

    // The caption: the configuration file's name, " - " and the title.
    void SetDocumentTitle(const QString& documentTitle);

    // Start-up is done: to the tray, or on screen when there is no tray.
    void HideAfterStartUp();

    // "Show &Window": hides a visible window, shows, restores and activates a hidden one.
    void OnShowWindowCommand();

    // The session manager announced the end of the session: a close that follows does not ask.
    void SetSessionEnding() { m_bEndingSession = true; }

    // The session ends (or the user said Yes): shut down without asking.
    void EndSession();

signals:
    // The user confirmed the shutdown, or the session ends.
    void ShutdownRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenuBar();
    void OnAbout();
    bool HasTray() const { return m_trayKind != TrayKind::None; }

    TrayKind m_trayKind;
    CTrayIcon m_trayIcon;
    CSorvaneView* m_pView;
    bool m_bEndingSession = false;
};
