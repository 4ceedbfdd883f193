#pragma once

#include <memory>
#include <string>

#include "app/CCommandLineInfo.h"

class CEventHub;
class CJob;
class IFrontEnd;

// Takes a command line to a running mover and back down, in a fixed order: the event hub, the
// job, the windows, the configuration, the log prepared, the six start-up events, the
// warnings about the configuration and about folders others may change, the worker (which opens
// the log before it moves anything), the window hidden; SIGHUP reloads the configuration while
// the message loop runs; at the end the worker stopped, the shutdown event, the windows gone,
// the hub closed with the log, the job.
class CSorvaneApp {
public:
    explicit CSorvaneApp(IFrontEnd& frontEnd);
    ~CSorvaneApp();

    static std::string GetVersionText();

    // The configuration file's absolute path from the command line; 0 after the message box
    // when there is none, 0 without one when it cannot be made absolute.
    static int GetConfigurationPath(const CCommandLineInfo& commandLine, std::string& fullPath);

    // true when start-up succeeded and the message loop may run.
    bool Start(const CCommandLineInfo& commandLine);

    // The message loop, then the shutdown.
    void Run();

    // Start-up, the loop and the shutdown: the process's exit status (0 after a shutdown, 1
    // after a refused start).
    int Main(const CCommandLineInfo& commandLine);

    CJob* GetJob() const { return m_pJob.get(); }

private:
    // The job, then the hub it reported into.
    void DestroyJob();

    IFrontEnd& m_frontEnd;
    // Declared first, so that it outlives the job that reports into it.
    std::unique_ptr<CEventHub> m_pEvents;
    std::unique_ptr<CJob> m_pJob;
};
