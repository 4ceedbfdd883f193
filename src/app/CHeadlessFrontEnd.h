#pragma once

#include "app/CHeadlessView.h"
#include "app/IFrontEnd.h"

// The front end without a display: no window, events on standard output, messages on
// standard error, and SIGTERM, SIGINT or SIGHUP for the end of the session. Its event lines
// outlive the program's events, so that the last of them reaches standard output too.
class CHeadlessFrontEnd : public IFrontEnd {
public:
    CHeadlessFrontEnd();

    bool CreateWindows(CEventHub& events) override;
    void SetDocument(CSorvaneDoc&) override {}
    void HideMainWindow() override {}
    void RunMessageLoop() override;
    void HideWindows() override {}
    void DestroyWindows() override {}

private:
    CHeadlessView m_view;
};
