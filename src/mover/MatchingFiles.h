#pragma once

#include <functional>
#include <string>

class CSettings;

// A file a cycle would take up: its bare name in the folder open at folderFd, the source folder
// or, with Recursive, its subfolder at folder ("a/b/"; empty at the top).
struct MatchingFile {
    int folderFd;
    const std::string& folder;
    const std::string& name;
};

// The files a cycle would take up now, in the order it meets them: the source folder's entries
// that are wanted (the wildcard, not an Exclude pattern) and are no folders, and with Recursive
// those of the subfolders it would enter. Whether each one then moves (a writer, another mover,
// the settle time) is known only when the cycle claims it. Calls take for each and returns how
// many there were, or -1 when the source folder cannot be opened or read. Reads the folders and
// nothing else.
long ForEachMatchingFile(const CSettings& settings,
                         const std::function<void(const MatchingFile& file)>& take);
