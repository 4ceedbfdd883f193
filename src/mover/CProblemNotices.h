#pragma once

#include <map>
#include <string>
#include <string_view>

#include "events/EventNotice.h"

// The problems the cycles have told, each under its subject (a folder, a file), so that one that
// lasts from one cycle to the next is told as lasting, and one that is gone can be said to be gone.
class CProblemNotices {
public:
    // The notice for the problem of subject that reads text now, remembered for the next cycle.
    EventNotice Tell(std::string_view subject, const std::string& text);

    // The subject has no problem now: true when it had one, which is forgotten.
    bool Clear(std::string_view subject);

    // At the end of a whole cycle: forgets the problems not told or cleared in it, such as those of
    // files that are gone.
    void EndCycle();

private:
    struct Told {
        std::string text;
        bool met = true;
    };
    // Looked up by a view, so that a file moved without a problem costs no copy of its name.
    std::map<std::string, Told, std::less<>> m_told;
};
