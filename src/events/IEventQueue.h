#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "events/EventNotice.h"

// What the document reports into.
class IEventQueue {
public:
    virtual ~IEventQueue() = default;

    // Queues events that happened at `when`, in their order and together, so that every output
    // takes them in one batch; returns without waiting for any output.
    virtual void AddEvents(std::vector<CReportedEvent> events, std::time_t when) = 0;

    // Queues one event, with the notice its type has by default: a Warning is news.
    void AddEvent(int type, std::string text, std::time_t when);

    // Opens the cyclic log, when one is to be kept, on the calling thread: waits for another
    // holder of its name while keepWaiting() says so. 0 when the wait was given up.
    virtual int OpenLog(const std::function<bool()>& keepWaiting) = 0;
};
