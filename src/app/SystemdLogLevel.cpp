/*
 * Picks a log line's level prefix; the strings are literals, so callers never free them.
 */
#include "app/SystemdLogLevel.h"

#include "events/EventType.h"

const char* SystemdLogLevelPrefix(int type) {
    switch (type) {
        case Information:
            return "<6>";
        case Warning:
            return "<4>";
        default:
            return "<3>";
    }
}
