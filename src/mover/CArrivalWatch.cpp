#include "mover/CArrivalWatch.h"

#include <errno.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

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
    if (stat(path.c_str(), &folder) != 0) return false;
    if (m_folderWatch >= 0 && SameFile(folder, m_folderStatus)) return true;
    Unwatch();
    const std::size_t slash = path.find_last_of('/', path.find_last_not_of('/'));
    const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    m_strBaseName = path.substr(slash == std::string::npos ? 0 : slash + 1);
    while (m_strBaseName.size() > 1 && m_strBaseName.back() == '/') m_strBaseName.pop_back();
    m_parentWatch =
        Sys().inotify_add_watch(m_fd.Get(), parent.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    m_folderWatch = Sys().inotify_add_watch(m_fd.Get(), path.c_str(), kArrivals | IN_ONLYDIR);
    // A folder gone or replaced by something else meanwhile is the scan's to report.
    if (m_folderWatch < 0 && errno != ENOENT && errno != ENOTDIR)
        error.assign(errno, std::generic_category());
    m_strPath = path;
    m_folderStatus = folder;
    return m_folderWatch >= 0;
}

bool CArrivalWatch::ReadArrivals(const std::function<bool(const char* name)>& wanted) {
    alignas(struct inotify_event) char buffer[16384];
    bool arrived = false;
    for (;;) {
        const ssize_t length = Sys().read(m_fd.Get(), buffer, sizeof buffer);
        if (length <= 0) return arrived || (length < 0 && errno != EAGAIN && errno != EINTR);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof *event + event->len);
            const char* name = event->len > 0 ? event->name : "";
            if (event->mask & IN_Q_OVERFLOW) {
                arrived = true;
            } else if (event->wd == m_folderWatch) {
                if (event->mask & kFolderGone) m_folderWatch = -1;
                arrived = arrived || ((event->mask & kArrivals) && wanted(name) &&
                                      !IsFileBeingWritten(event->mask, name));
            } else if (event->wd == m_parentWatch) {
                arrived = arrived || m_strBaseName == name;
            }
        }
    }
}

// A regular file that was only created is still being written: its closing tells of it.
bool CArrivalWatch::IsFileBeingWritten(uint32_t mask, const char* name) const {
    struct stat status;
    return mask == IN_CREATE && lstat((m_strPath + "/" + name).c_str(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

void CArrivalWatch::Unwatch() {
    if (m_folderWatch >= 0) inotify_rm_watch(m_fd.Get(), m_folderWatch);
    if (m_parentWatch >= 0) inotify_rm_watch(m_fd.Get(), m_parentWatch);
    m_folderWatch = m_parentWatch = -1;
}
