#pragma once

#include <functional>
#include <string>

class CSettings;

// The names a cycle would take up now, in the order it meets them: the source folder's entries
// that are wanted (the wildcard, not an Exclude pattern) and are no folders. Whether each one then
// moves (a writer, another mover, the settle time) is known only when the cycle claims it. Calls
// take(name) for each and returns how many there were, or -1 when the source folder cannot be
// opened or read. Reads the folder and nothing else.
long ForEachMatchingFile(const CSettings& settings,
                         const std::function<void(const std::string& name)>& take);
