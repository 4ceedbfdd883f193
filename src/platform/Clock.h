#pragma once

#include <ctime>

// The wall clock that stamps events, replaceable by tests.
using ClockFunction = std::time_t (*)();

std::time_t ClockNow();

// Installs a clock and returns the previous one; nullptr restores the system clock.
ClockFunction SetClock(ClockFunction clock);

// The short date ("%x") and the time ("%X") of the process locale, cut to 99 characters.
void FormatEventDate(std::time_t when, char (&buffer)[100]);
void FormatEventTime(std::time_t when, char (&buffer)[100]);
