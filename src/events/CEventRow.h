#pragma once

#include <string>

#include "events/EventNotice.h"
#include "events/EventType.h"

// One row of the event list, in column order.
struct CEventRow {
    int type = Information;
    std::string date;
    std::string time;
    std::string text;
    EventNotice notice = EventNotice::kNone;
    // The row gives the reason of the row before it.
    bool reasonOfPrevious = false;
};
