#pragma once

#include <atomic>
#include <string>

#include "app/CThreadBase.h"
#include "config/CSettings.h"
#include "events/CEventReporter.h"

class CEventListView;

// The program's single document: it holds the settings, reports events to its view and is the
// periodic worker whose cycle scans and moves.
class CSorvaneDoc : public CSettings, public CThreadBase, public CEventReporter {
public:
    CSorvaneDoc() = default;
    ~CSorvaneDoc() override;

    // Reads and checks the configuration; 0 after the message box that says why not.
    int OnOpenDocument(const std::string& path) { return ReadConfiguration(path); }

    // The absolute path of the configuration file, and its title: the name without its folder.
    void SetPathName(const std::string& path) { m_strPathName = path; }
    const std::string& GetPathName() const { return m_strPathName; }
    std::string GetTitle() const;

    // Announces the settings in six events, warns when running as root of every folder on the
    // way to the source or destination that other users may change, sets the pause and starts
    // the worker.
    void StartMover();

    // Reports the shutdown and stops the worker before anything it uses goes away.
    void OnCloseDocument();

    int Run() override;
    int MoveOneFile(const std::string& name);

    // The event list view reports reach; a document without one drops its events.
    void AttachView(CEventListView* view) { m_pView = view; }
    void DetachView(CEventListView* view);
    CEventListView* GetView() const { return m_pView; }

protected:
    void Report(EventType type, const char* format, va_list args) override;

private:
    std::atomic<CEventListView*> m_pView{nullptr};
    std::string m_strPathName;
};
