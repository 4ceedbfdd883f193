/*
 * Keeps the inotify watch in step with the settings and reports when it fails or recovers. Follow
 * sets the watches up and ReadArrivals drains them, both using the same subfolder test. m_bFailing
 * lasts between calls, so one outage gives one Warning and one Information.
 */
#include "app/CSourceArrivals.h"

#include <sys/stat.h>

#include <system_error>

#include "config/CSettings.h"
#include "events/CEventReporter.h"
#include "mover/Subfolders.h"
#include "mover/WantedName.h"
#include "platform/Files.h"

void CSourceArrivals::Follow() {
    const std::string source = m_settings.GetSourcePath();
    std::error_code error;
    std::string unwatched;  // the subfolder whose watch failed
    // Subfolders are tried only once the source itself is watched, so an empty unwatched below
    // means that the source failed.
    if (m_watch.Follow(source, error) &&
        (!m_settings.IsRecursive() ||
         m_watch.WatchSubfolders(EnterTest(), DestinationStatus(), unwatched, error))) {
        if (m_bFailing)
            m_reporter.ReportInformation("Watching \"%s\" for arrivals again", source.c_str());
        m_bFailing = false;
    } else if (error && !m_bFailing) {
        m_reporter.ReportWarning(
            "Watching \"%s\" for arrivals failed (%s); scans go on every %u seconds",
            (unwatched.empty() ? source : JoinPath(source, unwatched)).c_str(),
            error.message().c_str(), m_settings.GetScanTime());
        m_bFailing = true;
    }
}

bool CSourceArrivals::ReadArrivals() {
    return m_watch.ReadArrivals([this](const char* name) { return IsWantedName(m_settings, name); },
                                m_settings.IsRecursive() ? EnterTest() : nullptr);
}

// The subfolders a scan enters, by name.
CArrivalWatch::NameTest CSourceArrivals::EnterTest() const {
    return [this](const char* name) { return IsFolderToEnter(m_settings, name, DT_DIR); };
}

// The destination, when it is a folder inside the source, is never walked.
const struct stat* CSourceArrivals::DestinationStatus() {
    // Kept in a member because the caller gets a pointer to it; the next call overwrites it.
    const bool found = stat(m_settings.GetDestinationPath().c_str(), &m_destination) == 0;
    return found ? &m_destination : nullptr;
}
