#include "app/CQueueReporter.h"

#include <cstdio>

#include "events/IEventQueue.h"
#include "platform/Clock.h"

void CQueueReporter::Report(EventType type, const char* format, va_list args) {
    const std::time_t now = ClockNow();
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    m_events.AddEvent(type, text, now);
}
