#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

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

    // Whether arrivals in the folder are seen: it was found and watched, and has not gone since.
    bool IsWatching() const { return m_folderWatch >= 0; }

    // Reads the events that wait; true when a name that wanted accepts arrived in the folder,
    // the folder came back, or events were lost.
    bool ReadArrivals(const std::function<bool(const char* name)>& wanted);

private:
    void Unwatch();
    bool IsFileBeingWritten(uint32_t mask, const char* name) const;

    CFileDescriptor m_fd;
    int m_folderWatch = -1;
    int m_parentWatch = -1;
    std::string m_strPath;
    std::string m_strBaseName;
    struct stat m_folderStatus {};  // the folder watched
};
