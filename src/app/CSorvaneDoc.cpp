/*
 * Holds one configuration's settings and runs the worker that scans and moves by them. StartMover
 * reports the settings, gives the worker its interval, arrivals and pause callback, and only then
 * starts it, so these events are queued ahead of those of the first cycle. The worker then calls
 * RunCycle, which carries the log flag, the cycle memory and the status from one cycle to the
 * next. OnCloseDocument stops the worker before it queues the shutdown event.
 */
#include "app/CSorvaneDoc.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "app/Version.h"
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
    // With /a and /b from the source and /b and /c from the destination, the result is /a, /b, /c.
    for (std::string& folder : FoldersOthersMayChange(destination))
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    return folders;
}

}  // namespace

CSorvaneDoc::CSorvaneDoc(IEventQueue& events, CSettings settings)
    : m_events(events), m_settings(std::move(settings)) {}

CSorvaneDoc::~CSorvaneDoc() {
    m_worker.Stop();
}

std::string CSorvaneDoc::GetTitle() const {
    const auto slash = m_strPathName.find_last_of('/');
    return slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1);
}

std::string CSorvaneDoc::GetJobName() const {
    std::string name = GetTitle();
    constexpr std::string_view kExtension = ".ini";
    // The size must exceed the extension's, so a file named just ".ini" keeps its name instead of
    // ending up empty; "photos.ini" gives "photos". The match is case-sensitive.
    if (name.size() > kExtension.size() && name.ends_with(kExtension))
        name.resize(name.size() - kExtension.size());
    return name;
}

std::string CSorvaneDoc::GetLogFilePath() const {
    return m_settings.GetLogFileDirectory() + "/" + m_settings.GetLogFileName();
}

void CSorvaneDoc::StartMover() {
    m_reporter.ReportInformation("Sorvane v%s started", kVersionText);
    m_reporter.ReportInformation("Using configuration file \"%s\"", GetPathName().c_str());
    m_reporter.ReportInformation("Source path \"%s\"", m_settings.GetSourcePath().c_str());
    m_reporter.ReportInformation("Destination path \"%s\"",
                                 m_settings.GetDestinationPath().c_str());
    m_reporter.ReportInformation("Wild card \"%s\"", m_settings.GetWildCard().c_str());
    m_reporter.ReportInformation("Scan Time: %u seconds", m_settings.GetScanTime());
    // A user who may rename or replace entries in such a folder can swap in a symlink and steer
    // what root reads or writes; as anyone else the mover can do no more than its user could.
    if (geteuid() == 0)
        for (const std::string& folder : FoldersOthersMayChangeOnEither(
                 m_settings.GetSourcePath(), m_settings.GetDestinationPath()))
            m_reporter.ReportWarning(
                "The folder \"%s\" can be changed by other users (theirs, or writable by others "
                "without the sticky bit): moving files through it as root is unsafe",
                folder.c_str());
    // Seconds to milliseconds: 5 becomes 5000, while 4294968 wraps to 704.
    m_worker.SetInterval(m_settings.GetScanTime() * 1000u);  // wraps modulo 2^32, as it always has
    m_worker.FollowArrivals(m_settings.IsWatchEnabled() ? &m_arrivals : nullptr);
    m_worker.ReportPauses([this](bool paused) {
        m_status.SetPaused(paused);
        m_reporter.ReportInformation(paused ? "Paused" : "Resumed");
    });
    m_worker.Start();
}

void CSorvaneDoc::OnCloseDocument() {
    const std::time_t now = ClockNow();
    m_worker.Stop();
    m_events.AddEvent(Information, "Sorvane shutdown", now);
}

CycleOutcome CSorvaneDoc::RunCycle(CStopSignal stop) {
    if (!m_bLogSettled) {
        // The predicate turns false once a stop is requested. When OpenLog gives up, the flag
        // stays false and the empty outcome is returned before anything is scanned.
        if (!m_events.OpenLog([&stop] { return !stop.Requested(); })) return {};
        m_bLogSettled = true;
    }
    if (m_settings.IsWatchEnabled()) m_arrivals.Follow();
    CycleOutcome outcome =
        CScanCycle(m_settings, m_reporter, stop, &m_cycleMemory, &m_status).Run();
    // Rounded up to whole seconds, as the status keeps a time_t: a pause of 1500 ms counts as 2.
    const auto pause = std::chrono::ceil<std::chrono::seconds>(m_worker.PauseAfter(outcome));
    m_status.CycleEnded(outcome.moved, outcome.problem, ClockNow() + pause.count());
    return outcome;
}
