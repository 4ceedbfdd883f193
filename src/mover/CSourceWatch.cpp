#include "mover/CSourceWatch.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include "mover/CEntryRecords.h"
#include "mover/PrivateName.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// A lease break is announced by SIGIO, whose default action ends the process. A break shows in
// F_GETLEASE, which is all the mover looks at, so the signal is ignored once for the process
// rather than redirected for every file. False when the signal would still end the process.
bool LeaseBreaksAreHarmless() {
    static const bool s_harmless = [] {
        struct sigaction current {};
        if (sigaction(SIGIO, nullptr, &current) != 0) return false;
        if (current.sa_handler != SIG_DFL) return true;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        return sigaction(SIGIO, &ignore, nullptr) == 0;
    }();
    return s_harmless;
}

constexpr int kAttempts = 100;

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameContent(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim);
}

bool SameState(const struct stat& a, const struct stat& b) {
    return SameContent(a, b) && SameTime(a.st_ctim, b.st_ctim);
}

// Immutable or append-only, which forbids deleting the file or any name in the folder; a file
// system that keeps no such flags answers with an error and has none.
bool Unchangeable(int fd) {
    int flags = 0;
    return fd >= 0 && Sys().ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

}  // namespace

// The lease is given up explicitly: closing the descriptor would not end it while a forked
// process still shares the open file. Closing it ends the claim.
CSourceWatch::~CSourceWatch() {
    if (m_leased) Sys().fcntl(m_fd, F_SETLEASE, F_UNLCK);
    if (m_fd >= 0) Sys().close(m_fd);
}

CSourceWatch::Claim CSourceWatch::Begin(unsigned char type, unsigned settleSeconds) {
    if (type == DT_UNKNOWN) {
        if (Sys().fstatat(m_folderFd, m_name.c_str(), &m_status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? kPassOver : kBusy;
        if (S_ISREG(m_status.st_mode)) type = DT_REG;
    }
    return type == DT_REG ? ClaimRegularFile(settleSeconds) : ClaimOtherEntry();
}

// O_NONBLOCK keeps the open from hanging should the entry have become a FIFO since it was
// listed. Once the claim is held, the name must still lead to the file: another mover may have
// moved it away between the open and the claim.
CSourceWatch::Claim CSourceWatch::ClaimRegularFile(unsigned settleSeconds) {
    m_fd =
        Sys().openat(m_folderFd, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (m_fd < 0) return errno == ENOENT ? kPassOver : kBusy;
    if (Sys().fstat(m_fd, &m_status) != 0 || !S_ISREG(m_status.st_mode)) return kBusy;
    // A file system without flock cannot be claimed; its files move unclaimed.
    if (Sys().flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return kPassOver;
    if (!NameIsFile(m_folderFd, m_name, m_status)) return kPassOver;
    if (!TakeLease()) return kBusy;
    return m_leased || Settled(settleSeconds) ? kClaimed : kSettling;
}

CSourceWatch::Claim CSourceWatch::ClaimOtherEntry() {
    if (Sys().fstatat(m_folderFd, m_name.c_str(), &m_status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? kPassOver : kBusy;
    return S_ISDIR(m_status.st_mode) ? kBusy : kClaimed;
}

// EAGAIN means another process has the file open for writing; any other refusal leaves the
// file to the settle time and the comparison of its state.
int CSourceWatch::TakeLease() {
    if (!LeaseBreaksAreHarmless()) return 1;
    if (Sys().fcntl(m_fd, F_SETLEASE, F_RDLCK) != 0) return errno != EAGAIN;
    m_leased = true;
    return 1;
}

// Whole seconds of the clock: more than settleSeconds of them since the last change means at
// least settleSeconds have passed.
bool CSourceWatch::Settled(unsigned settleSeconds) {
    if (settleSeconds == 0) return true;
    const std::time_t changed = std::max(m_status.st_mtim.tv_sec, m_status.st_ctim.tv_sec);
    m_settledAt = changed + std::time_t(settleSeconds) + 1;
    return ClockNow() >= m_settledAt;
}

// The name must still lead to the entry in either case: a source removed or replaced meanwhile
// is no longer the entry being moved.
int CSourceWatch::Unchanged() const {
    if (!LeaseUnbroken()) return 0;
    struct stat now;
    if (Sys().fstatat(m_folderFd, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return m_leased ? SameFile(now, m_status) : SameState(now, m_status);
}

bool CSourceWatch::LeaseUnbroken() const {
    return !m_leased || Sys().fcntl(m_fd, F_GETLEASE, 0) == F_RDLCK;
}

bool CSourceWatch::CanRemove() const {
    struct stat folder;
    if (Sys().fstat(m_folderFd, &folder) != 0 ||
        Sys().faccessat(m_folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t user = geteuid();
    if ((folder.st_mode & S_ISVTX) && user != 0 && user != folder.st_uid && user != m_status.st_uid)
        return false;
    return !Unchangeable(m_fd) && !Unchangeable(m_folderFd);
}

// Where the file system cannot rename without replacing, the name is deleted right after the
// check instead; that leaves a moment in which a newer file of that name would go too. The
// record of the parked source is fine to keep after a kill only because the copy is durable by
// then.
int CSourceWatch::Remove() const {
    if (!Unchanged()) return 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string parked = NextPrivateName();
        // Recorded first, so that a later cycle completes the delete should this one be killed.
        CEntryRecords::Add(m_folderFd, parked, m_status);
        const int renamed = Sys().renameat2(m_folderFd, m_name.c_str(), m_folderFd, parked.c_str(),
                                            RENAME_NOREPLACE) == 0;
        const int error = errno;
        const int removed = renamed && RemoveParked(parked);
        CEntryRecords::Remove(m_status);
        if (renamed) return removed;
        if (error == EINVAL)
            return Unchanged() && Sys().unlinkat(m_folderFd, m_name.c_str(), 0) == 0;
        if (error != EEXIST) return 0;
    }
    return 0;
}

// Renaming changed the change time, so the parked entry is compared by identity, size and
// modification time, and a writer whose opening found the file before it was parked has broken
// the lease by now. Whatever is not deleted goes back under its name, unless that was taken
// again; then it stays parked rather than replace anything.
int CSourceWatch::RemoveParked(const std::string& parked) const {
    if (IsClaimedEntry(parked) && LeaseUnbroken() &&
        Sys().unlinkat(m_folderFd, parked.c_str(), 0) == 0)
        return 1;
    Sys().renameat2(m_folderFd, parked.c_str(), m_folderFd, m_name.c_str(), RENAME_NOREPLACE);
    return 0;
}

bool CSourceWatch::IsClaimedEntry(const std::string& name) const {
    struct stat named;
    if (Sys().fstatat(m_folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (m_fd < 0) return SameFile(named, m_status);
    struct stat opened;
    return SameFile(named, m_status) && Sys().fstat(m_fd, &opened) == 0 &&
           SameContent(opened, m_status);
}
