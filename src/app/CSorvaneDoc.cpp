#include "app/CSorvaneDoc.h"

#include <cstdio>

#include "app/CEventListView.h"
#include "app/CSorvaneApp.h"
#include "mover/CScanCycle.h"

CSorvaneDoc::~CSorvaneDoc() {
    Stop();
}

std::string CSorvaneDoc::GetTitle() const {
    const auto slash = m_strPathName.find_last_of('/');
    return slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1);
}

void CSorvaneDoc::StartMover() {
    ReportInformation("Sorvane v%s started", CSorvaneApp::GetVersionText().c_str());
    ReportInformation("Using configuration file \"%s\"", GetPathName().c_str());
    ReportInformation("Source path \"%s\"", GetSourcePath().c_str());
    ReportInformation("Destination path \"%s\"", GetDestinationPath().c_str());
    ReportInformation("Wild card \"%s\"", GetWildCard().c_str());
    ReportInformation("Scan Time: %u seconds", GetScanTime());
    m_nInterval = GetScanTime() * 1000u;  // wraps modulo 2^32, as the interval always has
    Start();
}

void CSorvaneDoc::OnCloseDocument() {
    ReportInformation("Sorvane shutdown");
    Stop();
}

int CSorvaneDoc::Run() {
    return CScanCycle(*this, *this).Run();
}

int CSorvaneDoc::MoveOneFile(const std::string& name) {
    return CScanCycle(*this, *this).MoveOneFile(name);
}

void CSorvaneDoc::DetachView(CEventListView* view) {
    CEventListView* expected = view;
    m_pView.compare_exchange_strong(expected, nullptr);
}

void CSorvaneDoc::Report(EventType type, const char* format, va_list args) {
    CEventListView* view = m_pView;
    if (!view) return;
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    view->AddEvent(type, text);
}
