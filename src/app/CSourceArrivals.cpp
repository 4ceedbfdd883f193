#include "app/CSourceArrivals.h"

#include <system_error>

#include "config/CSettings.h"
#include "events/CEventReporter.h"
#include "mover/WantedName.h"

void CSourceArrivals::Follow() {
    const std::string source = m_settings.GetSourcePath();
    std::error_code error;
    if (m_watch.Follow(source, error)) {
        if (m_bFailing)
            m_reporter.ReportInformation("Watching \"%s\" for arrivals again", source.c_str());
        m_bFailing = false;
    } else if (error && !m_bFailing) {
        m_reporter.ReportWarning(
            "Watching \"%s\" for arrivals failed (%s); scans go on every %u seconds",
            source.c_str(), error.message().c_str(), m_settings.GetScanTime());
        m_bFailing = true;
    }
}

bool CSourceArrivals::ReadArrivals() {
    return m_watch.ReadArrivals(
        [this](const char* name) { return IsWantedName(m_settings, name); });
}
