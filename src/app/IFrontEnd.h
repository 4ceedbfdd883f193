#pragma once

#include <string>

class CEventHub;
class CSorvaneDoc;

// What the application needs of a front end (the Qt windows or the headless terminal), in the
// order the application calls it.
class IFrontEnd {
public:
    virtual ~IFrontEnd() = default;

    // Creates the main window with its event list view and the tray icon, not yet shown, and
    // adds their outputs to the hub. false when the window cannot be created.
    virtual bool CreateWindows(CEventHub& events) = 0;

    // The document is open: the caption shows its title.
    virtual void SetDocumentTitle(const std::string& title) = 0;

    // The document about to start its worker, whose job and status the front end may show
    // until DestroyWindows.
    virtual void SetDocument(CSorvaneDoc& document) = 0;

    // Start-up is done: the window goes to the tray.
    virtual void HideMainWindow() = 0;

    // Runs until the user confirmed the shutdown or the session ends.
    virtual void RunMessageLoop() = 0;

    // Hides every window before the document closes.
    virtual void HideWindows() = 0;

    // Takes the windows' outputs off the hub and destroys the windows with the tray icon.
    virtual void DestroyWindows() = 0;
};
