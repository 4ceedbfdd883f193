#pragma once

#include <string>
#include <vector>

#include "events/CEventRow.h"

// A tray notification: the event's label without its padding as the title, and its text.
struct CBalloon {
    std::string title;
    std::string text;
    // Of a problem, rather than of one gone: the warning icon.
    bool warning = true;
};

// The notifications that a batch of rows raises. Every row that is not Information raises one,
// or, with newsOnly, only a problem that is new or changed and one that is gone. A reason is shown
// in the notification of the row it explains, on a line of its own, never alone.
std::vector<CBalloon> BalloonsOf(const std::vector<CEventRow>& rows, bool newsOnly);
