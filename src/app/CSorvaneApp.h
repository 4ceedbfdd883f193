#pragma once

#include <memory>
#include <string>

#include "app/CCommandLineInfo.h"
#include "platform/CSingleInstance.h"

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

    // true when start-up succeeded and the message loop may run. A start of a configuration
    // file that another process of this user runs is refused, unless it showed that one's window.
    bool Start(const CCommandLineInfo& commandLine);

    // The message loop, then the shutdown.
    void Run();

    // Start-up, the loop and the shutdown: the process's exit status (0 after a shutdown or
    // after showing the window of the job's running process, 1 after a refused start).
    int Main(const CCommandLineInfo& commandLine);

    CJob* GetJob() const { return m_pJob.get(); }

private:
    // false when another process of this user runs the file at path: from the desktop it was
    // asked to show its window, otherwise the user is told which process it is.
    bool ClaimJob(const std::string& path);
    // The job, then the hub it reported into.
    void DestroyJob();

    IFrontEnd& m_frontEnd;
    CSingleInstance m_instance;
    // The job's running process showed its window: this start ends as done.
    bool m_bShownRunning = false;
    // Declared first, so that it outlives the job that reports into it.
    std::unique_ptr<CEventHub> m_pEvents;
    std::unique_ptr<CJob> m_pJob;
};
