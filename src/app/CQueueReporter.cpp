/*
 * Queues a batch of reported events under one shared clock reading.
 */
#include "app/CQueueReporter.h"

#include "events/IEventQueue.h"
#include "platform/Clock.h"

void CQueueReporter::Report(std::span<CReportedEvent> events) {
    m_events.AddEvents(events, ClockNow());
}
