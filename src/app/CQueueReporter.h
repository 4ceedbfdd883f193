#pragma once

#include "events/CEventReporter.h"

class IEventQueue;

// Reports into the event queue, each event stamped with the time of its report.
class CQueueReporter : public CEventReporter {
public:
    explicit CQueueReporter(IEventQueue& events) : m_events(events) {}

protected:
    void Report(std::span<CReportedEvent> events) override;

private:
    IEventQueue& m_events;
};
