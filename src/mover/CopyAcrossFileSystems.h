#pragma once

#include <string>

class CSourceWatch;

// Moves the regular file or symbolic link that the watch guards, sourceFolder/name, to
// destinationFolder/name on another file system: a copy under a temporary name with the data,
// permission bits, times and, for root, the owner; the copy synced and renamed over the final
// name, the folder synced; only then the source deleted and its folder synced. Any failure
// before the delete removes the copy and leaves the source as it was. 1 when the source is gone,
// else 0.
int CopyAcrossFileSystems(const CSourceWatch& watch, const std::string& sourceFolder,
                          const std::string& destinationFolder, const std::string& name);
