#pragma once

#include <string>

#include "mover/MoveOutcome.h"
#include "mover/MoveRequest.h"

class CClaimedSource;

// Moves the entry claimed as source into the folder open at request.destinationFd under the same
// name, with an entry of that name there replaced, or kept, or the file arriving under another
// name, as request.onConflict says: a rename within one file system, else a copy made durable under
// its final name before the source is deleted. True on success, with the name the file has in the
// destination in arrival; false with the step that failed, the source where it was: a copy is
// abandoned when a stop is requested. A destinationFd of -1 (no folder) fails every move. progress,
// when given, follows a copy.
bool MoveFileDurably(CClaimedSource& source, const MoveRequest& request, MoveArrival& arrival,
                     MoveFailure& failure);
