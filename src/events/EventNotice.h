#pragma once

#include <cstdint>
#include <string>

// How an event stands to the problems told before it, for outputs that tell only what is news.
enum class EventNotice : std::uint8_t {
    kNone,     // tells of no problem
    kNew,      // a problem not told at the cycle before, or one that reads differently now
    kLasting,  // the same problem as at the cycle before
    kCleared,  // a problem told before is gone
};

// One event as reported, before it is stamped.
struct CReportedEvent {
    int type = 0;
    std::string text;
    EventNotice notice = EventNotice::kNone;
    // The event gives the reason of the one before it, which an output may show with it.
    bool reasonOfPrevious = false;
};
