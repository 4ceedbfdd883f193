#include "app/CSorvaneApp.h"

#include "app/CSorvaneDoc.h"
#include "app/IFrontEnd.h"
#include "app/ServiceNotification.h"
#include "app/Version.h"
#include "events/CEventHub.h"
#include "platform/FullPath.h"
#include "platform/MessageBox.h"

CSorvaneApp::CSorvaneApp(IFrontEnd& frontEnd) : m_frontEnd(frontEnd) {}

CSorvaneApp::~CSorvaneApp() = default;

std::string CSorvaneApp::GetVersionText() {
    return kVersionText;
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

    m_pEvents = std::make_unique<CEventHub>();
    m_pDocument = std::make_unique<CSorvaneDoc>(*m_pEvents);
    if (!m_frontEnd.CreateWindows(*m_pEvents)) {
        ShowMessageBox("Failed to create empty document.");
        DestroyDocument();
        return 0;
    }
    if (!m_pDocument->OnOpenDocument(fullPath)) {
        // The windows go, and the events close, before the document's close reports anything.
        m_frontEnd.DestroyWindows();
        m_pEvents->Close();
        m_pDocument->OnCloseDocument();
        DestroyDocument();
        return 0;
    }
    m_pDocument->SetPathName(fullPath);
    m_frontEnd.SetDocumentTitle(m_pDocument->GetTitle());
    m_frontEnd.SetDocument(*m_pDocument);
    const CSettings& settings = m_pDocument->GetSettings();
    if (settings.IsLogFileEnabled())
        m_pEvents->PrepareLog(settings.GetLogFileDirectory(), settings.GetLogFileName());
    m_pDocument->StartMover();
    m_frontEnd.HideMainWindow();
    return 1;
}

void CSorvaneApp::Run() {
    m_frontEnd.RunMessageLoop();
    NotifyServiceStopping();
    m_frontEnd.HideWindows();
    m_pDocument->OnCloseDocument();
    m_frontEnd.DestroyWindows();
    m_pEvents->Close();
    DestroyDocument();
}

int CSorvaneApp::Main(const CCommandLineInfo& commandLine) {
    if (!InitInstance(commandLine)) return 1;
    NotifyServiceReady();
    Run();
    return 0;
}

void CSorvaneApp::DestroyDocument() {
    m_pDocument.reset();
    m_pEvents.reset();
}
