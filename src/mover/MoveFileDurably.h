#pragma once

#include <string>

#include "config/OnConflict.h"
#include "mover/MoveOutcome.h"

class CClaimedSource;
class CStopSignal;
class ICopyProgress;

// Moves the entry claimed as source into the folder open at destinationFd under the same name,
// with an entry of that name there replaced, or kept, or the file arriving under another name, as
// onConflict says: a rename within one file system, else a copy made durable under its final name
// before the source is deleted. True on success, with the name the file has in the destination in
// arrival; false with the step that failed, the source where it was: a copy is abandoned when a
// stop is requested. A destinationFd of -1 (no folder) fails every move. progress, when given,
// follows a copy.
bool MoveFileDurably(CClaimedSource& source, int destinationFd, const CStopSignal& stop,
                     ICopyProgress* progress, OnConflict onConflict, MoveArrival& arrival,
                     MoveFailure& failure);
