/*
 * Brings one job up from a command line, runs the front end's loop over it and takes it down
 * again. Main calls Start, and Run only when that succeeds. Start claims the configuration path
 * before it builds the hub and the job, so a refused claim has neither to release. Both are
 * released through DestroyJob, by a start that fails after building them or at the end of Run.
 */
#include "app/CSorvaneApp.h"

#include "app/CJob.h"
#include "app/IFrontEnd.h"
#include "app/ServiceNotification.h"
#include "app/Version.h"
#include "events/CEventHub.h"
#include "platform/FullPath.h"
#include "platform/MessageBox.h"

CSorvaneApp::CSorvaneApp(IFrontEnd& frontEnd) : m_frontEnd(frontEnd) {}

// Defined here because the header only forward-declares CEventHub and CJob, and deleting them
// through unique_ptr needs their full types.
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

bool CSorvaneApp::Start(const CCommandLineInfo& commandLine) {
    std::string fullPath;
    if (!GetConfigurationPath(commandLine, fullPath)) return false;
    if (!ClaimJob(fullPath)) return false;

    m_pEvents = std::make_unique<CEventHub>();
    m_pJob = std::make_unique<CJob>(*m_pEvents);
    if (!m_frontEnd.Start(*m_pEvents)) {
        ShowMessageBox("Failed to create empty document.");
        DestroyJob();
        return false;
    }
    if (std::string refusal; !m_pJob->Open(fullPath, refusal)) {
        ShowMessageBox(refusal);
        // The windows go, and the events close, before the job's close reports anything.
        m_frontEnd.Stop();
        m_pEvents->Close();
        m_pJob->ShutDown();
        DestroyJob();
        return false;
    }
    // Set before the title is asked for and the mover started: GetTitle cuts the title from this
    // path, and the first events name it.
    m_pJob->SetPathName(fullPath);
    m_frontEnd.SetJobTitle(m_pJob->GetTitle());
    m_frontEnd.SetJob(*m_pJob);
    m_frontEnd.AnswerStarts(m_instance);
    const CSettings& settings = m_pJob->GetSettings();
    if (settings.IsLogFileEnabled())
        m_pEvents->PrepareLog(settings.GetLogFileDirectory(), settings.GetLogFileName());
    m_pJob->StartMover();
    m_frontEnd.HideMainWindow();
    return true;
}

void CSorvaneApp::Run() {
    m_frontEnd.Run([this] { m_pJob->Reload(); });
    NotifyServiceStopping();
    m_frontEnd.HideWindows();
    m_pJob->ShutDown();
    m_frontEnd.Stop();
    m_pEvents->Close();
    DestroyJob();
}

int CSorvaneApp::Main(const CCommandLineInfo& commandLine) {
    if (!Start(commandLine)) return m_bShownRunning ? 0 : 1;
    NotifyServiceReady();
    Run();
    return 0;
}

bool CSorvaneApp::ClaimJob(const std::string& path) {
    // Without a runtime folder to meet in, starts go on as they did: each job's log lock still
    // keeps two of them from writing one log.
    std::string reason;
    if (m_instance.Claim(path, reason) != CSingleInstance::kOtherRuns) return true;
    const bool show = m_frontEnd.HasWindows();
    RunningInstance running;
    const bool reached =
        AskRunningInstance(path, show ? InstanceRequest::kShow : InstanceRequest::kQuery, running);
    m_bShownRunning = show && running.done;
    // No message here: the other window answers the user, and Main turns this false into exit
    // status 0.
    if (m_bShownRunning) return false;
    std::string message = "Sorvane is already running with configuration file \"" + path + "\"";
    if (reached) message += " (process " + std::to_string(running.pid) + ")";
    ShowMessageBox(message);
    return false;
}

void CSorvaneApp::DestroyJob() {
    // The job holds a reference to the hub, and its worker may report until the job's destructor
    // has stopped it.
    m_pJob.reset();
    m_pEvents.reset();
}
