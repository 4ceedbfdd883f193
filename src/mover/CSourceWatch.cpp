#include "mover/CSourceWatch.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>

#include "platform/SysCalls.h"

namespace {

// A lease break is announced by a signal whose default action, for SIGIO, ends the process.
// SIGURG is ignored unless someone handles it, and the owner is cleared once the lease is held,
// so no signal is sent at all: a break shows in F_GETLEASE instead.
constexpr int kLeaseBreakSignal = SIGURG;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameState(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

// The lease is given up explicitly: closing the descriptor would not end it while a forked
// process still shares the open file.
CSourceWatch::~CSourceWatch() {
    if (m_leased) Sys().fcntl(m_fd, F_SETLEASE, F_UNLCK);
    if (m_fd >= 0) Sys().close(m_fd);
}

int CSourceWatch::Begin(const std::string& path, const struct stat& status) {
    m_path = path;
    m_status = status;
    if (!S_ISREG(status.st_mode)) return 1;
    return OpenRegularFile() && TakeLease();
}

// The path must still name the file in either case: a source removed or replaced meanwhile
// is no longer the file being moved.
int CSourceWatch::Unchanged() const {
    if (m_leased && Sys().fcntl(m_fd, F_GETLEASE, 0) != F_RDLCK) return 0;
    struct stat now;
    if (Sys().lstat(m_path.c_str(), &now) != 0) return 0;
    return m_leased ? SameFile(now, m_status) : SameState(now, m_status);
}

// O_NONBLOCK keeps the open from hanging should the entry have become a FIFO since its lstat.
// The state is taken again from the descriptor, so that it describes the very file opened.
int CSourceWatch::OpenRegularFile() {
    m_fd = Sys().open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (m_fd < 0) return 0;
    struct stat opened;
    if (Sys().fstat(m_fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_ino != m_status.st_ino || opened.st_dev != m_status.st_dev)
        return 0;
    m_status = opened;
    return 1;
}

// EAGAIN means another process has the file open for writing; any other refusal leaves the
// file to the comparison of its state.
int CSourceWatch::TakeLease() {
    if (Sys().fcntl(m_fd, F_SETSIG, kLeaseBreakSignal) != 0) return 1;
    if (Sys().fcntl(m_fd, F_SETLEASE, F_RDLCK) != 0) return errno != EAGAIN;
    m_leased = true;
    Sys().fcntl(m_fd, F_SETOWN, 0);
    return 1;
}
