#pragma once

#include <memory>
#include <string>

#include "app/CCommandLineInfo.h"

class CSorvaneDoc;
class CEventListView;
class IFrontEnd;

// Takes a command line to a running mover and back down, in a fixed order: the document, the
// windows, the configuration, the log, the six start-up events, the warnings about folders
// others may change, the worker, the window hidden; at the end the shutdown event, the worker
// stopped, the windows and log gone, the document.
class CSorvaneApp {
public:
    explicit CSorvaneApp(IFrontEnd& frontEnd);
    ~CSorvaneApp();

    static std::string GetVersionText();

    // The configuration file's absolute path from the command line; 0 after the message box
    // when there is none, 0 without one when it cannot be made absolute.
    static int GetConfigurationPath(const CCommandLineInfo& commandLine, std::string& fullPath);

    // Nonzero when start-up succeeded and the message loop may run.
    int InitInstance(const CCommandLineInfo& commandLine);

    // The message loop, then the shutdown.
    void Run();

    // Start-up, the loop and the shutdown: the process's exit status (0 after a shutdown, 1
    // after a refused start).
    int Main(const CCommandLineInfo& commandLine);

    CSorvaneDoc* GetDocument() const { return m_pDocument.get(); }

private:
    void DestroyDocument();

    IFrontEnd& m_frontEnd;
    std::unique_ptr<CSorvaneDoc> m_pDocument;
};
