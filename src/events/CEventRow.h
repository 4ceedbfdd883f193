#pragma once

#include <string>

#include "events/EventType.h"

// One row of the event list, in column order.
struct CEventRow {
    int type = Information;
    std::string date;
    std::string time;
    std::string text;
};
