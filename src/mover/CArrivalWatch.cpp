/*
 * Turns inotify events into one answer: whether something arrived that makes a scan worthwhile.
 * Follow must come first, since it creates the inotify descriptor and records the path and status
 * that the other methods rely on. WatchSubfolders then walks the tree and maps each watch number
 * to a relative path, by which ReadArrivals sorts the events it drains. When the followed folder's
 * watch is lost, m_folderWatch becomes -1, and the next Follow that finds the folder adds a new
 * one.
 */
#include "mover/CArrivalWatch.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

#include "mover/CDirectorySearch.h"
#include "mover/Subfolders.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// IN_CREATE is needed for entries that are never written and closed, such as folders and symbolic
// links; IsFileBeingWritten holds back the regular files it also tells of.
constexpr uint32_t kArrivals = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

bool CArrivalWatch::Follow(const std::string& path, std::error_code& error) {
    error.clear();
    if (!m_fd.IsOpen()) m_fd.Reset(Sys().inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_fd.IsOpen()) {
        error.assign(errno, std::generic_category());
        return false;
    }
    struct stat folder;
    // stat follows links, so a path whose link now leads to another folder is noticed by the
    // comparison below.
    if (stat(path.c_str(), &folder) != 0) return false;
    if (m_folderWatch >= 0 && SameFile(folder, m_folderStatus)) return true;
    Unwatch();
    // Trailing slashes are skipped first: "/a/in/" gives the parent "/a/" and the base name "in",
    // while a bare "in" gives "." and "in".
    const std::size_t slash = path.find_last_of('/', path.find_last_not_of('/'));
    const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    m_strBaseName = path.substr(slash == std::string::npos ? 0 : slash + 1);
    while (m_strBaseName.size() > 1 && m_strBaseName.back() == '/') m_strBaseName.pop_back();
    // The parent comes first, so that a folder removed and made again between the two calls still
    // raises an event.
    m_parentWatch =
        Sys().inotify_add_watch(m_fd.Get(), parent.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    m_folderWatch = Sys().inotify_add_watch(m_fd.Get(), path.c_str(), kArrivals | IN_ONLYDIR);
    // A folder gone or replaced by something else meanwhile is the scan's to report.
    if (m_folderWatch < 0 && errno != ENOENT && errno != ENOTDIR)
        error.assign(errno, std::generic_category());
    m_strPath = path;
    // This status was read before the watch was added: a folder swapped in between differs from it
    // at the next Follow and is then watched anew.
    m_folderStatus = folder;
    return m_folderWatch >= 0;
}

bool CArrivalWatch::WatchSubfolders(const NameTest& enter, const struct stat* destination,
                                    std::string& unwatched, std::error_code& error) {
    error.clear();
    // Cleared first, so that IsWatching stays false on every early return below, even those that
    // return true.
    m_bSubfoldersWatched = false;
    if (m_folderWatch < 0) return true;
    CFileDescriptor folder(Sys().open(m_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    struct stat opened;
    // A folder replaced since it was followed is the next Follow's to watch.
    if (!folder.IsOpen() || Sys().fstat(folder.Get(), &opened) != 0 ||
        !SameFile(opened, m_folderStatus))
        return true;
    m_bSubfoldersWatched =
        WatchSubfoldersOf(folder.Get(), "", 1, enter, destination, unwatched, error);
    return m_bSubfoldersWatched;
}

// inotify takes a path only: the folder's descriptor, named in /proc, is the folder opened and
// no other. A folder already watched keeps its watch.
bool CArrivalWatch::WatchSubfoldersOf(int folderFd, const std::string& relative, int depth,
                                      const NameTest& enter, const struct stat* destination,
                                      std::string& unwatched, std::error_code& error) {
    if (depth > kMaxFolderDepth) return true;
    CDirectorySearch search;
    std::error_code listing;
    search.Open(folderFd, JoinPath(m_strPath, relative), "*", listing);
    while (search.Next(listing)) {
        const std::string& name = search.GetFileName();
        const unsigned char type = search.GetType();
        // Some file systems give no entry types; DT_UNKNOWN is therefore tried as a folder rather
        // than skipped.
        if ((type != DT_DIR && type != DT_UNKNOWN) || name == "." || name == ".." ||
            !enter(name.c_str()))
            continue;
        std::error_code unopened;
        const CFileDescriptor subfolder = OpenSubfolderToList(folderFd, name, unopened);
        struct stat status;
        if (!subfolder.IsOpen() || Sys().fstat(subfolder.Get(), &status) != 0 ||
            status.st_dev != m_folderStatus.st_dev ||
            (destination && SameFile(status, *destination)))
            continue;
        const std::string below = relative + name + "/";
        const std::string self = "/proc/self/fd/" + std::to_string(subfolder.Get());
        const int watch = Sys().inotify_add_watch(m_fd.Get(), self.c_str(), kArrivals | IN_ONLYDIR);
        if (watch < 0) {
            unwatched = relative + name;
            error.assign(errno, std::generic_category());
            return false;
        }
        // inotify returns the same number for a folder already watched, so a subfolder renamed
        // from "a" to "b" since the last walk has its entry updated to "b/". The top folder must
        // stay out of this map.
        if (watch != m_folderWatch) m_subfolderWatches[watch] = below;
        // Listed only after it is watched: a folder made inside it meanwhile is either found by
        // the listing or raises an event.
        if (!WatchSubfoldersOf(subfolder.Get(), below, depth + 1, enter, destination, unwatched,
                               error))
            return false;
    }
    return true;
}

bool CArrivalWatch::ReadArrivals(const NameTest& wanted, const NameTest& enter) {
    alignas(struct inotify_event) char buffer[16384];
    bool arrived = false;
    for (;;) {
        const ssize_t length = Sys().read(m_fd.Get(), buffer, sizeof buffer);
        // EAGAIN means the queue is drained. A read error other than EAGAIN or EINTR counts as an
        // arrival.
        if (length <= 0) return arrived || (length < 0 && errno != EAGAIN && errno != EINTR);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // Advanced before any branch, since the continue below would otherwise read the same
            // event again; len includes the padding after the name.
            at += ssize_t(sizeof *event + event->len);
            const char* name = event->len > 0 ? event->name : "";
            const auto subfolder = m_subfolderWatches.find(event->wd);
            // Tested first because an overflow event carries watch number -1, which is also the
            // value of an absent folder or parent watch.
            if (event->mask & IN_Q_OVERFLOW) {
                arrived = true;
            } else if (event->wd == m_parentWatch) {
                arrived = arrived || m_strBaseName == name;
            } else if (event->wd != m_folderWatch && subfolder == m_subfolderWatches.end()) {
                // Events of a watch already removed, among them the IN_IGNORED that Unwatch itself
                // causes, can still be in the queue.
                continue;
            } else if (event->mask & IN_IGNORED) {
                // The kernel dropped the watch with its folder; the number may be given again.
                if (event->wd == m_folderWatch)
                    m_folderWatch = -1;
                else
                    m_subfolderWatches.erase(subfolder);
            } else {
                // Must precede the next line: with m_folderWatch already -1, a top folder's event
                // would dereference the end iterator.
                const std::string relative = event->wd == m_folderWatch ? "" : subfolder->second;
                if (event->wd == m_folderWatch && (event->mask & kFolderGone)) m_folderWatch = -1;
                // Without enter, a new folder's name is tested by wanted like any other.
                const bool folderMade = (event->mask & IN_ISDIR) && enter;
                // Once arrived is true, the remaining events are drained without further tests or
                // file system calls.
                arrived = arrived ||
                          ((event->mask & kArrivals) && (folderMade ? enter(name) : wanted(name)) &&
                           !IsFileBeingWritten(event->mask, relative, name));
            }
        }
    }
}

// A regular file that was only created is still being written: its closing tells of it. It is
// looked at through its folders as a scan enters them, never through a link put in place of one.
bool CArrivalWatch::IsFileBeingWritten(uint32_t mask, const std::string& relative,
                                       const char* name) const {
    // The mask must be exactly IN_CREATE: a new folder also carries IN_ISDIR, so it is reported at
    // once.
    if (mask != IN_CREATE) return false;
    const CFileDescriptor top(Sys().open(m_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    std::error_code error;
    const CFileDescriptor folder =
        top.IsOpen() ? OpenFolderPathToList(top.Get(), relative, error) : CFileDescriptor();
    struct stat status;
    // An entry that cannot be looked at gives false, so its creation still counts as an arrival.
    return folder.IsOpen() &&
           Sys().fstatat(folder.Get(), name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

// Leaves m_fd open, so Follow can add new watches to the same descriptor.
void CArrivalWatch::Unwatch() {
    if (m_folderWatch >= 0) inotify_rm_watch(m_fd.Get(), m_folderWatch);
    if (m_parentWatch >= 0) inotify_rm_watch(m_fd.Get(), m_parentWatch);
    for (const auto& [watch, relative] : m_subfolderWatches) inotify_rm_watch(m_fd.Get(), watch);
    m_subfolderWatches.clear();
    m_folderWatch = m_parentWatch = -1;
}
