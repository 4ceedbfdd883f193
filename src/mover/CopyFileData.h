#pragma once

class CSourceWatch;
class CStopSignal;

// Copies the file open at in, the one the watch has claimed, into out at the same offsets; holes
// stay holes. Stops with 0 at the first failure, as soon as the watch sees the source change, or
// when a stop is requested; 1 when all of it was copied.
int CopyFileData(int in, int out, const CSourceWatch& watch, const CStopSignal& stop);
