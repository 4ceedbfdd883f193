#pragma once

#include <ctime>

#include "platform/Clock.h"

// Events stamped 2026-12-15 16:51:52 in UTC with the C locale's date and time, while the
// object lives: "12/15/26" and "16:51:52".
class FixedClock {
public:
    static constexpr std::time_t kNow = 1797353512;

    FixedClock();
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    ClockFunction m_previous;
};
