/*
 * Maps an event's type to its label and picture index, with a default for values outside the
 * enumeration.
 */
#include "events/EventType.h"

const char* GetEventLabel(int type) {
    switch (type) {
        case Information:
            return "Information";
        case Warning:
            return "Warning    ";
        case Error:
            return "Error      ";
        default:
            return "Unknown    ";
    }
}

int GetEventImage(int type) {
    switch (type) {
        case Information:
            return 0;
        case Warning:
            return 1;
        // Error lands here too: 2 and 7 both give 2.
        default:
            return 2;
    }
}
