#pragma once

#include <string>

class CEventListView;
class CSorvaneDoc;

// What the application needs of a front end (the Qt windows or the headless terminal), in the
// order the application calls it.
class IFrontEnd {
public:
    virtual ~IFrontEnd() = default;

    // Creates the main window with its event list view and the tray icon, not yet shown.
    // Returns the view, or nullptr when the window cannot be created.
    virtual CEventListView* CreateWindows(CSorvaneDoc& document) = 0;

    // The document is open: the caption shows its title.
    virtual void SetDocumentTitle(const std::string& title) = 0;

    // Start-up is done: the window goes to the tray.
    virtual void HideMainWindow() = 0;

    // Runs until the user confirmed the shutdown or the session ends.
    virtual void RunMessageLoop() = 0;

    // Hides every window before the document closes.
    virtual void HideWindows() = 0;

    // Destroys the view (which closes the log) and then the window with its tray icon.
    virtual void DestroyWindows() = 0;
};
