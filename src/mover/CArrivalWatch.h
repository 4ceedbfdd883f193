#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "platform/CFileDescriptor.h"

// Tells the worker, through inotify, that a file has arrived in the source folder, so that a
// scan need not wait for the end of its pause: a file written and closed, moved in, or an entry
// that is no regular file created. The folder's parent is watched as well, so that a source
// folder removed and made again is seen to return. Events the kernel could not queue count as
// an arrival; a folder that cannot be watched (some network file systems never tell of remote
// writes) leaves the timed scans alone to find its files.
class CArrivalWatch {
public:
    CArrivalWatch() = default;
    CArrivalWatch(const CArrivalWatch&) = delete;
    CArrivalWatch& operator=(const CArrivalWatch&) = delete;

    // Watches the folder at path and its parent, anew when path leads to another folder than
    // the one watched. True while the folder is watched; false with error set when inotify refused
    // (its instances or watches used up), with error clear when path is no folder to watch.
    bool Follow(const std::string& path, std::error_code& error);

    // The descriptor that becomes readable when events wait; -1 before Follow.
    int GetDescriptor() const { return m_fd.Get(); }

    using NameTest = std::function<bool(const char* name)>;

    // Watches the subfolders of the folder followed as well, down to kMaxFolderDepth, each
    // entered by its name in the folder above and never through a link, and only those enter
    // accepts; as the scan does, neither destination (when given) nor a folder on another file
    // system. A subfolder gone meanwhile is the scan's to find. False, with the subfolder's path
    // relative to the folder in unwatched ("a/b") and inotify's reason in error, when a watch could
    // not be had (the user's watches used up): the walk stops there, to be tried again.
    bool WatchSubfolders(const NameTest& enter, const struct stat* destination,
                         std::string& unwatched, std::error_code& error);

    // Whether arrivals in the folder are seen: it was found and watched, and has not gone since,
    // and so were its subfolders when they are asked for.
    bool IsWatching() const { return m_folderWatch >= 0 && m_bSubfoldersWatched; }

    // Reads the events that wait; true when a name that wanted accepts arrived in the folder or
    // a subfolder watched, a folder that enter accepts was made or moved into one (its own
    // subfolders are watched before the scan it brings on), the folder came back, or events were
    // lost.
    bool ReadArrivals(const NameTest& wanted, const NameTest& enter = nullptr);

private:
    void Unwatch();
    bool WatchSubfoldersOf(int folderFd, const std::string& relative, int depth,
                           const NameTest& enter, const struct stat* destination,
                           std::string& unwatched, std::error_code& error);
    bool IsFileBeingWritten(uint32_t mask, const std::string& relative, const char* name) const;

    CFileDescriptor m_fd;
    int m_folderWatch = -1;
    int m_parentWatch = -1;
    std::string m_strPath;
    std::string m_strBaseName;
    struct stat m_folderStatus {};                            // the folder watched
    std::unordered_map<int, std::string> m_subfolderWatches;  // relative path ("a/b/") by watch
    bool m_bSubfoldersWatched = true;  // every subfolder asked for is watched
};
