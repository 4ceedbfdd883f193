#pragma once

#include <vector>

#include "events/CEventRow.h"

// An output of the events besides the event list and the log: the terminal, the window's
// table, the tray's balloons.
class IEventSink {
public:
    virtual ~IEventSink() = default;

    // New events, oldest first; an empty batch offers again what the sink still holds. Called on
    // the output thread, one call at a time, so it must not wait for another thread. true when
    // the sink still holds events it could not pass on yet: they are offered again shortly.
    virtual bool OnEvents(const std::vector<CEventRow>& rows) = 0;
};
