#pragma once

#include <QObject>
#include <QSocketNotifier>

#include "app/IFrontEnd.h"

class CMainFrame;
class CTrayWatcher;
class QSessionManager;

// The desktop front end: the main window with its tray icon, message boxes on screen (and on
// standard error), and the end of the session from the session manager or from SIGTERM,
// SIGINT or SIGHUP, which shuts down without asking.
class CQtFrontEnd : public QObject, public IFrontEnd {
    Q_OBJECT
public:
    CQtFrontEnd();
    ~CQtFrontEnd() override;

    bool CreateWindows(CEventHub& events) override;
    void SetDocumentTitle(const std::string& title) override;
    void SetDocument(CSorvaneDoc& document) override;
    void HideMainWindow() override;
    void RunMessageLoop() override;
    void HideWindows() override;
    void DestroyWindows() override;

private:
    void OnSignal();
    void OnCommitData(QSessionManager& manager);

    CEventHub* m_pEvents = nullptr;
    CMainFrame* m_pFrame = nullptr;
    CTrayWatcher* m_pTrayWatcher = nullptr;  // a child of the frame
    QSocketNotifier* m_pSignalNotifier = nullptr;
};
