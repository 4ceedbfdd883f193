#pragma once

#include <string>

#include "events/CEventRow.h"

// The line of one event as standard output shows it: label, date, time and text, each escaped by
// AppendEscaped so that it stays on its line, and a LF; without the date and time where the
// reader stamps each line itself (the journal). The window copies its rows as these lines.
std::string FormatEventLine(const CEventRow& row, bool withTime = true);
