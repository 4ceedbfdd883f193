#pragma once

#include <memory>

#include "app/IFrontEnd.h"

class CHeadlessView;

// The front end without a display: no window, events on standard output, messages on
// standard error, and SIGTERM, SIGINT or SIGHUP for the end of the session.
class CHeadlessFrontEnd : public IFrontEnd {
public:
    CHeadlessFrontEnd();
    ~CHeadlessFrontEnd() override;

    CEventListView* CreateWindows(CSorvaneDoc& document) override;
    void SetDocumentTitle(const std::string&) override {}
    void HideMainWindow() override {}
    void RunMessageLoop() override;
    void HideWindows() override {}
    void DestroyWindows() override;

private:
    std::unique_ptr<CHeadlessView> m_pView;
};
