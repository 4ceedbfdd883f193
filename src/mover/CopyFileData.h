#pragma once

class CSourceWatch;

// Copies everything from the descriptor in, from its current offset to its end, into out. Stops
// with 0 at the first failure, or as soon as the watch sees the source change; 1 when all of it
// was copied.
int CopyFileData(int in, int out, const CSourceWatch& watch);
