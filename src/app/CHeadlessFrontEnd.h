#pragma once

#include <cstdint>

#include "app/CHeadlessView.h"
#include "app/IFrontEnd.h"

// The front end without a display: no window, events on standard output, messages on
// standard error, the job's status to systemd where it listens, and SIGTERM, SIGINT or SIGHUP
// for the end of the session. Its event lines
// outlive the program's events, so that the last of them reaches standard output too.
class CHeadlessFrontEnd : public IFrontEnd {
public:
    CHeadlessFrontEnd();

    bool CreateWindows(CEventHub& events) override;
    void SetDocumentTitle(const std::string&) override {}
    void SetDocument(CSorvaneDoc& document) override { m_pDocument = &document; }
    void HideMainWindow() override {}
    void RunMessageLoop() override;
    void HideWindows() override {}
    void DestroyWindows() override {}

private:
    void SendStatus();

    CHeadlessView m_view;
    CSorvaneDoc* m_pDocument = nullptr;
    std::uint64_t m_sentStatus = 0;
};
