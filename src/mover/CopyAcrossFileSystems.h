#pragma once

#include <string>

#include "mover/MoveOutcome.h"
#include "mover/MoveRequest.h"

class CClaimedSource;

// Moves the regular file or symbolic link claimed as source into the folder open at
// request.destinationFd, on another file system, under its name (or another, as
// request.onConflict says): a
// copy with the data, permission bits, times and, for root, the owner, made durable under its
// final name; only then the source deleted, through the proof of that delivery. Each step is
// written to the source's journal record first, when it has one, so that a later cycle can
// finish or undo what a kill interrupted. A source that this process could not delete is not
// copied at all. Any failure before the copy has its name removes the copy and leaves the source
// as it was, also a stop requested while the data is copied. True when the source is gone, with
// the copy's name in arrival; else false with the step that failed. progress, when given, follows
// the copy of a regular file.
bool CopyAcrossFileSystems(CClaimedSource& source, const MoveRequest& request, MoveArrival& arrival,
                           MoveFailure& failure);
