/*
 * Turns a batch of rows into notifications in one pass, carrying along only whether the last row
 * that was no reason raised one.
 */
#include "events/Balloons.h"

#include "events/EventType.h"

namespace {

bool RaisesBalloon(const CEventRow& row, bool newsOnly) {
    if (!newsOnly) return row.type != Information;
    return row.notice == EventNotice::kNew || row.notice == EventNotice::kCleared;
}

std::string Unpadded(const char* label) {
    std::string title = label;
    // With nothing but spaces, npos + 1 wraps to 0 and the whole title goes.
    title.erase(title.find_last_not_of(' ') + 1);
    return title;
}

}  // namespace

std::vector<CBalloon> BalloonsOf(const std::vector<CEventRow>& rows, bool newsOnly) {
    std::vector<CBalloon> balloons;
    bool previousRaised = false;
    for (const CEventRow& row : rows) {
        // A reason leaves previousRaised as it is, so several in a row join the same balloon;
        // starting false, it also keeps back() off an empty vector.
        if (row.reasonOfPrevious) {
            if (previousRaised) balloons.back().text += "\n" + row.text;
            continue;
        }
        previousRaised = RaisesBalloon(row, newsOnly);
        if (previousRaised)
            balloons.push_back(
                {Unpadded(GetEventLabel(row.type)), row.text, row.type != Information});
    }
    return balloons;
}
