/*
 * Passes a single event to AddEvents as a one-element span; any type but Information is news.
 */
#include "events/IEventQueue.h"

#include "events/EventType.h"

void IEventQueue::AddEvent(int type, std::string text, std::time_t when) {
    CReportedEvent event{type, std::move(text),
                         type == Information ? EventNotice::kNone : EventNotice::kNew};
    AddEvents({&event, 1}, when);
}
