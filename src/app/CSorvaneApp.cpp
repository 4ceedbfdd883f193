#include "app/CSorvaneApp.h"

#include <cstdio>

#include "app/CEventListView.h"
#include "app/CSorvaneDoc.h"
#include "app/IFrontEnd.h"
#include "app/ServiceNotification.h"
#include "platform/FullPath.h"
#include "platform/MessageBox.h"

namespace {

constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 1;
// The stage suffix: empty for a release, "b%d" for a beta, "rc%d" for a release candidate.
constexpr const char* kStageSuffix = "";

}  // namespace

CSorvaneApp::CSorvaneApp(IFrontEnd& frontEnd) : m_frontEnd(frontEnd) {}

CSorvaneApp::~CSorvaneApp() = default;

std::string CSorvaneApp::GetVersionText() {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d%s", kMajorVersion, kMinorVersion, kStageSuffix);
    return text;
}

int CSorvaneApp::GetConfigurationPath(const CCommandLineInfo& commandLine, std::string& fullPath) {
    if (!commandLine.hasPath) {
        ShowMessageBox("A Configuration file must be specified on the command line.");
        return 0;
    }
    return GetFullPath(commandLine.path, fullPath);
}

int CSorvaneApp::InitInstance(const CCommandLineInfo& commandLine) {
    std::string fullPath;
    if (!GetConfigurationPath(commandLine, fullPath)) return 0;

    m_pDocument = std::make_unique<CSorvaneDoc>();
    CEventListView* view = m_frontEnd.CreateWindows(*m_pDocument);
    if (!view) {
        ShowMessageBox("Failed to create empty document.");
        m_pDocument.reset();
        return 0;
    }
    if (!m_pDocument->OnOpenDocument(fullPath)) {
        // The view goes with the window; the document's close then has no view to report to.
        m_frontEnd.DestroyWindows();
        DestroyDocument();
        return 0;
    }
    m_pDocument->SetPathName(fullPath);
    m_frontEnd.SetDocumentTitle(m_pDocument->GetTitle());
    view->OnInitialUpdate();
    m_frontEnd.HideMainWindow();
    return 1;
}

void CSorvaneApp::Run() {
    m_frontEnd.RunMessageLoop();
    NotifyServiceStopping();
    m_frontEnd.HideWindows();
    m_pDocument->OnCloseDocument();
    m_frontEnd.DestroyWindows();
    m_pDocument.reset();
}

int CSorvaneApp::Main(const CCommandLineInfo& commandLine) {
    if (!InitInstance(commandLine)) return 1;
    NotifyServiceReady();
    Run();
    return 0;
}

void CSorvaneApp::DestroyDocument() {
    m_pDocument->OnCloseDocument();
    m_pDocument.reset();
}
