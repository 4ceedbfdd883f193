#pragma once

#include <ctime>
#include <functional>
#include <string>

// What the document reports into.
class IEventQueue {
public:
    virtual ~IEventQueue() = default;

    // Queues an event that happened at `when`; returns without waiting for any output.
    virtual void AddEvent(int type, std::string text, std::time_t when) = 0;

    // Opens the cyclic log, when one is to be kept, on the calling thread: waits for another
    // holder of its name while keepWaiting() says so. 0 when the wait was given up.
    virtual int OpenLog(const std::function<bool()>& keepWaiting) = 0;
};
