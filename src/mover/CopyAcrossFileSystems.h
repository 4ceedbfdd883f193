#pragma once

#include <string>

#include "config/CSettings.h"

class CSourceWatch;
class CStopSignal;

// Moves the regular file or symbolic link that the watch has claimed into the folder open at
// destinationFd, on another file system, under its name (or another, as onConflict says): a
// copy with the data, permission bits, times and, for root, the owner, made durable under its
// final name; only then the source deleted, and only while it is still the file copied. A source
// that this process could not delete is not copied at all. Any failure before the copy has its
// name removes the copy and leaves the source as it was, also a stop requested while the data is
// copied. 1 when the source is gone, with the copy's name in arrivedAs, else 0.
int CopyAcrossFileSystems(const CSourceWatch& watch, int destinationFd, const CStopSignal& stop,
                          OnConflict onConflict, std::string& arrivedAs);
