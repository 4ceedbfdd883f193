#pragma once

class CClaimedSource;
class CStopSignal;
class ICopyProgress;

// Copies the file open at in, the one claimed as source, into out at the same offsets; holes
// stay holes. Stops with false at the first failure (errno tells why; 0 when the source changed
// or a stop was requested), as soon as the source is seen to change, or when a stop is requested;
// true when all of it was copied. progress, when given, is told the bytes done after each chunk.
bool CopyFileData(int in, int out, const CClaimedSource& source, const CStopSignal& stop,
                  ICopyProgress* progress);
