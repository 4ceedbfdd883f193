/*
 * Swaps in a clock that stands at kNow and gives the previous one back at the end, so nested
 * objects must end in reverse order.
 */
#include "support/FixedClock.h"

#include <clocale>
#include <cstdlib>

FixedClock::FixedClock() {
    setenv("TZ", "UTC", 1);
    tzset();
    std::setlocale(LC_ALL, "C");
    m_previous = SetClock([] { return kNow; });
}

FixedClock::~FixedClock() {
    SetClock(m_previous);
}
