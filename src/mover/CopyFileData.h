#pragma once

#include "mover/MoveOutcome.h"

class CClaimedSource;
class CStopSignal;
class ICopyProgress;

// Copies the file open at in, the one claimed as source, into out at the same offsets; holes
// stay holes. Stops with false at the first failure (kCopyData with the system's reason), as soon
// as the source is seen to change (kSourceChanged), or when a stop is requested (kStopped); true
// when all of it was copied. progress, when given, is told the bytes done after each chunk.
bool CopyFileData(int in, int out, const CClaimedSource& source, const CStopSignal& stop,
                  ICopyProgress* progress, MoveFailure& failure);
