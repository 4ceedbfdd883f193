#pragma once

#include <QObject>
#include <QSocketNotifier>

#include "app/IFrontEnd.h"

class CMainFrame;
class CTrayWatcher;
class QSessionManager;

// The desktop front end: the main window with its tray icon, message boxes on screen (and on
// standard error), the end of the session from the session manager or from SIGTERM or SIGINT,
// which shuts down without asking (and closes a refusal's box at start-up, which then ends the
// program as the refusal does), and a reload on SIGHUP.
class CQtFrontEnd : public QObject, public IFrontEnd {
    Q_OBJECT
public:
    CQtFrontEnd();
    ~CQtFrontEnd() override;

    bool Start(CEventHub& events) override;
    bool HasWindows() const override { return true; }
    void AnswerStarts(CSingleInstance& instance) override;
    void SetJobTitle(const std::string& title) override;
    void SetJob(CJob& job) override;
    void HideMainWindow() override;
    void Run(const std::function<void()>& reload) override;
    void HideWindows() override;
    void Stop() override;

private:
    void OnSignal();
    // The tray's "R&eload Settings", a form's save: as SIGHUP, once the message loop runs.
    bool Reload();
    void OnCommitData(QSessionManager& manager);

    CEventHub* m_pEvents = nullptr;
    CMainFrame* m_pFrame = nullptr;
    CTrayWatcher* m_pTrayWatcher = nullptr;  // a child of the frame
    QSocketNotifier* m_pSignalNotifier = nullptr;
    QSocketNotifier* m_pStartsNotifier = nullptr;  // answers later starts of the job
    std::function<void()> m_reload;                // while the message loop runs
    bool m_bInMessageLoop = false;
    // SIGTERM or SIGINT came before the message loop ran: it does not run.
    bool m_bEndedBeforeLoop = false;
};
