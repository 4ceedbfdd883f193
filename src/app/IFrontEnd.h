#pragma once

#include <functional>
#include <string>

class CEventHub;
class CJob;
class CSingleInstance;

// What the application needs of a front end (the Qt windows or the headless terminal), in the
// order the application calls it.
class IFrontEnd {
public:
    virtual ~IFrontEnd() = default;

    // Makes the front end's outputs and adds them to the hub: on the desktop the main window
    // with its event list view and the tray icon, not yet shown. false when the window cannot be
    // created.
    virtual bool Start(CEventHub& events) = 0;

    // Whether this front end has a window that another start of the same job could show: such
    // a start asks the running one to show its window instead of refusing itself.
    virtual bool HasWindows() const = 0;

    // The job's instance, whose socket later starts, the chooser and the job's form reach: the
    // message loop answers them.
    virtual void AnswerStarts(CSingleInstance& instance) = 0;

    // The job is open: the caption shows its title.
    virtual void SetJobTitle(const std::string& title) = 0;

    // The job about to start its worker, whose settings and status the front end may show
    // until Stop.
    virtual void SetJob(CJob& job) = 0;

    // Start-up is done: the window goes to the tray.
    virtual void HideMainWindow() = 0;

    // Runs until the user confirmed the shutdown or the session ends; calls reload, on this
    // thread, for each SIGHUP.
    virtual void Run(const std::function<void()>& reload) = 0;

    // Hides every window before the job closes.
    virtual void HideWindows() = 0;

    // On the desktop takes the windows' outputs off the hub and destroys the windows with the
    // tray icon; the terminal's lines go on to the end.
    virtual void Stop() = 0;
};
