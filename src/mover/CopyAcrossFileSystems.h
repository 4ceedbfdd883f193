#pragma once

#include <string>

#include "config/OnConflict.h"
#include "mover/MoveOutcome.h"

class CClaimedSource;
class CStopSignal;
class ICopyProgress;

// Moves the regular file or symbolic link claimed as source into the folder open at
// destinationFd, on another file system, under its name (or another, as onConflict says): a
// copy with the data, permission bits, times and, for root, the owner, made durable under its
// final name; only then the source deleted, through the proof of that delivery. Each step is
// written to the source's journal record first, when it has one, so that a later cycle can
// finish or undo what a kill interrupted. A source that this process could not delete is not
// copied at all. Any failure before the copy has its name removes the copy and leaves the source
// as it was, also a stop requested while the data is copied. True when the source is gone, with
// the copy's name in arrival; else false with the step that failed. progress, when given, follows
// the copy of a regular file.
bool CopyAcrossFileSystems(CClaimedSource& source, int destinationFd, const CStopSignal& stop,
                           ICopyProgress* progress, OnConflict onConflict, MoveArrival& arrival,
                           MoveFailure& failure);
