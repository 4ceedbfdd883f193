#include "app/CSorvaneDoc.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/CSorvaneApp.h"
#include "events/IEventQueue.h"
#include "mover/CScanCycle.h"
#include "mover/WantedName.h"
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

}  // namespace

namespace {

// How long a scan waits after an arrival, for the rest of a burst of files to arrive.
constexpr std::int64_t kArrivalGatheringMs = 200;

}  // namespace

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
    // A user who may rename or replace entries in such a folder can swap in a symlink and steer
    // what root reads or writes; as anyone else the mover can do no more than its user could.
    if (geteuid() == 0)
        for (const std::string& folder :
             FoldersOthersMayChangeOnEither(GetSourcePath(), GetDestinationPath()))
            ReportWarning(
                "The folder \"%s\" can be changed by other users (theirs, or writable by others "
                "without the sticky bit): moving files through it as root is unsafe",
                folder.c_str());
    m_nInterval = GetScanTime() * 1000u;  // wraps modulo 2^32, as the interval always has
    Start();
}

void CSorvaneDoc::OnCloseDocument() {
    const std::time_t now = ClockNow();
    Stop();
    m_events.AddEvent(Information, "Sorvane shutdown", now);
}

int CSorvaneDoc::Run() {
    if (!m_bLogSettled) {
        if (!m_events.OpenLog([this] { return m_bRunning != 0; })) return 0;
        m_bLogSettled = true;
    }
    if (IsWatchEnabled()) m_arrivalWatch.Follow(GetSourcePath());
    CScanCycle cycle(*this, *this, CStopSignal(m_bRunning), &m_cycleMemory);
    m_nextSettledAt = cycle.Run().nextSettledAt;
    return 0;
}

std::int64_t CSorvaneDoc::GetPauseLimit() {
    if (!IsWatchEnabled() || m_nextSettledAt == 0) return -1;
    return std::max<std::int64_t>(0, (m_nextSettledAt - ClockNow()) * 1000);
}

int CSorvaneDoc::GetPauseDescriptor() {
    return IsWatchEnabled() ? m_arrivalWatch.GetDescriptor() : -1;
}

std::int64_t CSorvaneDoc::OnPauseDescriptorReadable() {
    const bool arrived =
        m_arrivalWatch.ReadArrivals([this](const char* name) { return IsWantedName(*this, name); });
    return arrived ? kArrivalGatheringMs : -1;
}

int CSorvaneDoc::MoveOneFile(const std::string& name) {
    return CScanCycle(*this, *this).MoveOneFile(name);
}

void CSorvaneDoc::Report(EventType type, const char* format, va_list args) {
    const std::time_t now = ClockNow();
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    m_events.AddEvent(type, text, now);
}
