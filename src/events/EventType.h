#pragma once

#include <cstdint>

// The kind of an event. The program reports Information and Warning; any other value is shown
// as "Unknown    " with the error picture.
enum EventType : std::int32_t { Information = 0, Warning = 1, Error = 2 };

// The fixed 11-character label of a type, trailing blanks included.
const char* GetEventLabel(int type);

// The picture index of a type in the event list: 0 information, 1 warning, 2 anything else.
int GetEventImage(int type);
