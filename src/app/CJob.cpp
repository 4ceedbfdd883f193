#include "app/CJob.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/Version.h"
#include "config/JobFolder.h"
#include "events/IEventQueue.h"
#include "mover/CScanCycle.h"
#include "platform/Clock.h"
#include "platform/FolderSafety.h"

namespace {

// The folders on the way to either path that other users may change, each once, the source's
// first.
std::vector<std::string> FoldersOthersMayChangeOnEither(const std::string& source,
                                                        const std::string& destination) {
    std::vector<std::string> folders = FoldersOthersMayChange(source);
    for (std::string& folder : FoldersOthersMayChange(destination))
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    return folders;
}

// Whether the log of the settings before is the log of the settings after: both none, or the
// same name in the same folder.
bool KeepTheSameLog(const CSettings& before, const CSettings& after) {
    if (!before.IsLogFileEnabled() || !after.IsLogFileEnabled())
        return !before.IsLogFileEnabled() && !after.IsLogFileEnabled();
    return before.GetLogFileDirectory() == after.GetLogFileDirectory() &&
           before.GetLogFileName() == after.GetLogFileName();
}

}  // namespace

CJob::CJob(IEventQueue& events, CSettings settings)
    : m_events(events), m_settings(std::move(settings)) {}

CJob::~CJob() {
    m_worker.Stop();
}

std::string CJob::GetTitle() const {
    const auto slash = m_strPathName.find_last_of('/');
    return slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1);
}

std::string CJob::GetJobName() const {
    return JobNameOf(m_strPathName);
}

CSettings CJob::GetCurrentSettings() const {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}

std::string CJob::GetLogFilePath() const {
    const CSettings settings = GetCurrentSettings();
    return settings.GetLogFileDirectory() + "/" + settings.GetLogFileName();
}

void CJob::StartMover() {
    Announce(m_settings);
    ApplyToWorker();
    m_worker.ReportPauses([this](bool paused) {
        m_status.SetPaused(paused);
        m_reporter.ReportInformation(paused ? "Paused" : "Resumed");
    });
    m_worker.Start();
}

void CJob::Reload() {
    CSettings settings;
    std::string refusal;
    if (!settings.Read(GetPathName(), refusal)) {
        m_reporter.ReportWarning(
            "The configuration file \"%s\" was read again and is refused, so the settings stay "
            "as they were: %s",
            GetPathName().c_str(), refusal.c_str());
        return;
    }
    bool sameLog = false;
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        sameLog = KeepTheSameLog(m_pReloaded ? *m_pReloaded : m_settings, settings);
    }
    // Before the worker can take the settings up, so that its next cycle opens the new log.
    if (!sameLog && settings.IsLogFileEnabled())
        m_events.PrepareLog(settings.GetLogFileDirectory(), settings.GetLogFileName());
    else if (!sameLog)
        m_events.EndLog();
    Announce(settings);
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_pReloaded = std::make_unique<CSettings>(std::move(settings));
}

void CJob::Announce(const CSettings& settings) {
    m_reporter.ReportInformation("Sorvane v%s started", kVersionText);
    m_reporter.ReportInformation("Using configuration file \"%s\"", GetPathName().c_str());
    m_reporter.ReportInformation("Source path \"%s\"", settings.GetSourcePath().c_str());
    m_reporter.ReportInformation("Destination path \"%s\"", settings.GetDestinationPath().c_str());
    m_reporter.ReportInformation("Wild card \"%s\"", settings.GetWildCard().c_str());
    m_reporter.ReportInformation("Scan Time: %u seconds", settings.GetScanTime());
    for (const std::string& warning : settings.GetWarnings())
        m_reporter.ReportWarning("%s", warning.c_str());
    // A user who may rename or replace entries in such a folder can swap in a symlink and steer
    // what root reads or writes; as anyone else the mover can do no more than its user could.
    if (geteuid() == 0)
        for (const std::string& folder : FoldersOthersMayChangeOnEither(
                 settings.GetSourcePath(), settings.GetDestinationPath()))
            m_reporter.ReportWarning(
                "The folder \"%s\" can be changed by other users (theirs, or writable by others "
                "without the sticky bit): moving files through it as root is unsafe",
                folder.c_str());
}

void CJob::ApplyToWorker() {
    m_worker.SetInterval(m_settings.GetScanTime() * 1000u);  // wraps modulo 2^32, as it always has
    m_worker.FollowArrivals(m_settings.IsWatchEnabled() ? &m_arrivals : nullptr);
}

void CJob::TakeReloadedSettings() {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    if (!m_pReloaded) return;
    // A folder given by another path may rightly be on another file system: only one that keeps
    // its path and changes file system has lost its own.
    if (m_pReloaded->GetSourcePath() != m_settings.GetSourcePath()) m_cycleMemory.sourceDevice = 0;
    if (m_pReloaded->GetDestinationPath() != m_settings.GetDestinationPath())
        m_cycleMemory.destinationDevice = 0;
    m_settings = std::move(*m_pReloaded);
    m_pReloaded.reset();
    ++m_nSettingsVersion;
    // A log whose settings changed was prepared by the reload; the next OpenLog opens it.
    m_bLogSettled = false;
    ApplyToWorker();
}

void CJob::ShutDown() {
    const std::time_t now = ClockNow();
    m_worker.Stop();
    m_events.AddEvent(Information, "Sorvane shutdown", now);
}

CycleOutcome CJob::RunCycle(CStopSignal stop) {
    TakeReloadedSettings();
    if (!m_bLogSettled) {
        if (!m_events.OpenLog([&stop] { return !stop.Requested(); })) return {};
        m_bLogSettled = true;
    }
    if (m_settings.IsWatchEnabled()) m_arrivals.Follow();
    CycleOutcome outcome =
        CScanCycle(m_settings, m_reporter, stop, &m_cycleMemory, &m_status).Run();
    const auto pause = std::chrono::ceil<std::chrono::seconds>(m_worker.PauseAfter(outcome));
    m_status.CycleEnded(outcome.moved, outcome.problem, ClockNow() + pause.count());
    return outcome;
}
