#pragma once

#include <string>

#include "config/CSettings.h"

class CSourceWatch;
class CStopSignal;

// Moves the entry that the watch has claimed into the folder open at destinationFd under the
// same name, with an entry of that name there replaced, or kept, or the file arriving under
// another name, as onConflict says: a rename within one file system, else a
// copy made durable under its final name before the source is deleted. 1 on success; 0 on
// failure, with the source where it was: a copy is abandoned when a stop is requested. A
// destinationFd of -1 (no folder) fails every move. arrivedAs gets the name the file has in the
// destination.
int MoveFileDurably(const CSourceWatch& watch, int destinationFd, const CStopSignal& stop,
                    OnConflict onConflict, std::string& arrivedAs);
