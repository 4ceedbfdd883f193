#include "platform/CNamedLock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/Files.h"
#include "platform/ILockWait.h"
#include "platform/SysCalls.h"
#include "platform/UserFolders.h"

namespace {

bool IsLockName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// How often a wait that can be given up tries the lock again.
constexpr std::chrono::milliseconds kRetryInterval{50};

// kRefused with errno set when flock fails.
CNamedLock::Acquired WaitForLock(int fd) {
    while (Sys().flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return CNamedLock::kRefused;
    return CNamedLock::kHeld;
}

// Tries without blocking, so that the wait can end whenever the waiter asks.
CNamedLock::Acquired WaitForLockWhile(int fd, ILockWait& wait) {
    bool told = false;
    while (Sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return CNamedLock::kRefused;
        if (!told) wait.OnBusy();
        told = true;
        if (!wait.KeepWaiting()) return CNamedLock::kGivenUp;
        std::this_thread::sleep_for(kRetryInterval);
    }
    return CNamedLock::kHeld;
}

// What the system said when the lock file name could not be opened or locked.
std::string WhyNotLocked(const char* step, const std::string& name) {
    return std::string("Unable to ") + step + " the lock file \"" + name +
           "\": " + std::strerror(errno);
}

}  // namespace

CNamedLock::Acquired CNamedLock::Acquire(const std::string& name, std::string& reason,
                                         ILockWait* wait) {
    Release();
    reason.clear();
    if (!IsLockName(name)) {
        reason = "\"" + name + "\" cannot name a lock file";
        return kRefused;
    }
    const CFileDescriptor folder = OpenRuntimeFolder(reason);
    if (!folder.IsOpen()) return kRefused;
    CFileDescriptor fd(
        Sys().openat(folder.Get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) {
        reason = WhyNotLocked("open", name);
        return kRefused;
    }
    const Acquired result = wait ? WaitForLockWhile(fd.Get(), *wait) : WaitForLock(fd.Get());
    if (result == kRefused) reason = WhyNotLocked("lock", name);
    if (result != kHeld) return result;
    m_file = std::move(fd);
    return kHeld;
}

// Closing the only descriptor of the lock file gives the lock up.
void CNamedLock::Release() {
    m_file.Reset();
}

namespace {

// The last resort of a user other than root, which any other user may make first.
std::string FolderInTmp(uid_t euid) {
    return "/tmp/sorvane-" + std::to_string(euid);
}

// A problem as OpenPrivateFolderAt tells it, made a sentence about the folder at path.
void Explain(std::string& problem, const char* what, const std::string& path) {
    if (!problem.empty()) problem = std::string(what) + " \"" + path + "\" " + problem;
}

CFileDescriptor OpenRuntime(const std::string& folder, bool make, std::string& reason) {
    CFileDescriptor fd = OpenPrivateFolderAt(AT_FDCWD, folder, make, reason);
    Explain(reason, "The runtime folder", folder);
    return fd;
}

// Every process of the user makes the same choice from what it finds, so that the locks they
// share meet in one folder. A folder in /tmp that another user made first, or made open to
// others, is passed over for one under the user's home: the user's processes keep their locks
// and their journal, and the other user reaches none of them. Where that one cannot be used
// either, the refusal of the one in /tmp says why. folder: the one chosen, opened or not.
CFileDescriptor ChooseRuntimeFolder(bool make, std::string& folder, std::string& reason) {
    const uid_t euid = geteuid();
    folder = CNamedLock::FolderFor(std::getenv("XDG_RUNTIME_DIR"), euid);
    CFileDescriptor fd = OpenRuntime(folder, make, reason);
    if (fd.IsOpen() || reason.empty() || folder != FolderInTmp(euid)) return fd;
    const std::string own =
        CNamedLock::OwnFolderFor(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    if (own.empty()) return fd;
    // The home folder is the user's own; only the folder of the locks is checked to be private.
    if (make) MakeFolders(own.substr(0, own.find_last_of('/')));
    std::string ownReason;
    CFileDescriptor ownFd = OpenRuntime(own, make, ownReason);
    if (!ownFd.IsOpen() && !ownReason.empty()) return fd;
    folder = own;
    reason.clear();
    return ownFd;
}

}  // namespace

std::string CNamedLock::Folder() {
    std::string folder, reason;
    ChooseRuntimeFolder(false, folder, reason);
    return folder;
}

// Only root may make a folder in /run, and other users have no folder of their own that is sure
// to exist without a session: /tmp is the last resort, and OwnFolderFor stands in for it.
std::string CNamedLock::FolderFor(const char* runtime, uid_t euid) {
    if (runtime && *runtime) return std::string(runtime) + "/sorvane";
    if (euid == 0) return "/run/sorvane";
    return FolderInTmp(euid);
}

// A relative value is invalid and to be ignored.
std::string CNamedLock::OwnFolderFor(const char* stateHome, const char* home) {
    if (stateHome && stateHome[0] == '/') return std::string(stateHome) + "/sorvane";
    if (home && home[0] == '/') return std::string(home) + "/.local/state/sorvane";
    return {};
}

CFileDescriptor OpenRuntimeFolder(std::string& reason) {
    std::string folder;
    return ChooseRuntimeFolder(true, folder, reason);
}

CFileDescriptor OpenRuntimeSubfolder(const std::string& name, bool make, std::string& reason) {
    std::string folder;
    const CFileDescriptor runtime = ChooseRuntimeFolder(make, folder, reason);
    if (!runtime.IsOpen()) return {};
    CFileDescriptor fd = OpenPrivateFolderAt(runtime.Get(), name, make, reason);
    Explain(reason, "The folder", JoinPath(folder, name));
    return fd;
}
