#pragma once

class CSourceWatch;
class CStopSignal;

// Copies everything from the descriptor in, from its current offset to its end, into out. Stops
// with 0 at the first failure, as soon as the watch sees the source change, or when a stop is
// requested; 1 when all of it was copied.
int CopyFileData(int in, int out, const CSourceWatch& watch, const CStopSignal& stop);
