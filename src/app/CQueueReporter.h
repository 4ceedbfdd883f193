#pragma once

#include "events/CEventReporter.h"

class IEventQueue;

// Reports into the event queue, each event stamped with the time of its report and its text
// cut to 2047 characters.
class CQueueReporter : public CEventReporter {
public:
    explicit CQueueReporter(IEventQueue& events) : m_events(events) {}

protected:
    void Report(EventType type, const char* format, va_list args) override;

private:
    IEventQueue& m_events;
};
