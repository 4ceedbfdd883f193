#include "app/CQueueReporter.h"

#include "events/IEventQueue.h"
#include "platform/Clock.h"

void CQueueReporter::Report(std::vector<CReportedEvent> events) {
    m_events.AddEvents(std::move(events), ClockNow());
}
