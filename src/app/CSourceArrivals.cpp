#include "app/CSourceArrivals.h"

#include "config/CSettings.h"
#include "events/CEventReporter.h"
#include "mover/WantedName.h"

void CSourceArrivals::Follow() {
    m_watch.Follow(m_settings.GetSourcePath());
}

bool CSourceArrivals::ReadArrivals() {
    return m_watch.ReadArrivals(
        [this](const char* name) { return IsWantedName(m_settings, name); });
}
