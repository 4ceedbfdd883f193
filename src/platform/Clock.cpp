/*
 * Reads the time through one replaceable function pointer, and formats times for the local time
 * zone.
 */
#include "platform/Clock.h"

#include <atomic>

namespace {

std::time_t SystemClock() {
    return std::time(nullptr);
}

std::atomic<ClockFunction> g_clock{&SystemClock};

void FormatLocal(std::time_t when, const char* format, char (&buffer)[100]) {
    std::tm local{};
    localtime_r(&when, &local);
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified.
    if (std::strftime(buffer, sizeof buffer, format, &local) == 0) buffer[0] = '\0';
}

}  // namespace

std::time_t ClockNow() {
    return g_clock.load()();
}

ClockFunction SetClock(ClockFunction clock) {
    // A null clock is never stored, so ClockNow calls without a check.
    return g_clock.exchange(clock ? clock : &SystemClock);
}

void FormatEventDate(std::time_t when, char (&buffer)[100]) {
    FormatLocal(when, "%x", buffer);
}

void FormatEventTime(std::time_t when, char (&buffer)[100]) {
    FormatLocal(when, "%X", buffer);
}
