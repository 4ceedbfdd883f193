#pragma once

#include <ctime>
#include <functional>
#include <span>
#include <string>

#include "events/EventNotice.h"

// What the document reports into.
class IEventQueue {
public:
    virtual ~IEventQueue() = default;

    // Queues events that happened at `when`, moved from events, in their order and together, so
    // that every output takes them in one batch; returns without waiting for any output.
    virtual void AddEvents(std::span<CReportedEvent> events, std::time_t when) = 0;

    // Queues one event, with the notice its type has by default: a Warning is news.
    void AddEvent(int type, std::string text, std::time_t when);

    // Opens the cyclic log, when one is to be kept, on the calling thread: waits for another
    // holder of its name while keepWaiting() says so. 0 when the wait was given up.
    virtual int OpenLog(const std::function<bool()>& keepWaiting) = 0;

    // Logging is on: the log with this name in this folder is opened by the next OpenLog, in
    // place of the one open now, and the events reported from now on are kept for it.
    virtual void PrepareLog(const std::string& directory, const std::string& fileName) = 0;

    // Logging is off: the log open now is closed, and its name free for others.
    virtual void EndLog() = 0;
};
