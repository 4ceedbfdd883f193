#pragma once

#include <functional>
#include <string>

class CEventHub;
class CJob;

// What the application needs of a front end (the Qt windows or the headless terminal), in the
// order the application calls it.
class IFrontEnd {
public:
    virtual ~IFrontEnd() = default;

    // Creates the main window with its event list view and the tray icon, not yet shown, and
    // adds their outputs to the hub. false when the window cannot be created.
    virtual bool CreateWindows(CEventHub& events) = 0;

    // The job is open: the caption shows its title.
    virtual void SetJobTitle(const std::string& title) = 0;

    // The job about to start its worker, whose job and status the front end may show
    // until DestroyWindows.
    virtual void SetJob(CJob& job) = 0;

    // Start-up is done: the window goes to the tray.
    virtual void HideMainWindow() = 0;

    // Runs until the user confirmed the shutdown or the session ends; calls reload, on this
    // thread, for each SIGHUP.
    virtual void RunMessageLoop(const std::function<void()>& reload) = 0;

    // Hides every window before the job closes.
    virtual void HideWindows() = 0;

    // Takes the windows' outputs off the hub and destroys the windows with the tray icon.
    virtual void DestroyWindows() = 0;
};
