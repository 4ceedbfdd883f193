#include "platform/CNamedLock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/Files.h"
#include "platform/ILockWait.h"
#include "platform/SysCalls.h"

namespace {

bool IsLockName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// How often a wait that can be given up tries the lock again.
constexpr std::chrono::milliseconds kRetryInterval{50};

int WaitForLock(int fd) {
    while (Sys().flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return 0;
    return 1;
}

// Tries without blocking, so that the wait can end whenever the waiter asks.
int WaitForLockWhile(int fd, ILockWait& wait) {
    bool told = false;
    while (Sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return 0;
        if (!told) wait.OnBusy();
        told = true;
        if (!wait.KeepWaiting()) return CNamedLock::kGivenUp;
        std::this_thread::sleep_for(kRetryInterval);
    }
    return 1;
}

}  // namespace

int CNamedLock::Acquire(const std::string& name, ILockWait* wait) {
    Release();
    if (!IsLockName(name)) return 0;
    std::string reason;
    const CFileDescriptor folder = OpenRuntimeFolder(reason);
    if (!folder.IsOpen()) return 0;
    const int fd =
        Sys().openat(folder.Get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    const int result = wait ? WaitForLockWhile(fd, *wait) : WaitForLock(fd);
    if (result != 1) {
        Sys().close(fd);
        return result;
    }
    m_hFile = fd;
    return 1;
}

void CNamedLock::Release() {
    if (m_hFile < 0) return;
    // Closing the only descriptor of the lock file gives the lock up.
    Sys().close(m_hFile);
    m_hFile = -1;
}

std::string CNamedLock::Folder() {
    return FolderFor(std::getenv("XDG_RUNTIME_DIR"), geteuid());
}

// /tmp is only the last resort: any user may make /tmp/sorvane-<uid> first, and the lock is then
// refused. Only root may make a folder in /run, and other users have no folder of their own
// that is sure to exist without a session.
std::string CNamedLock::FolderFor(const char* runtime, uid_t euid) {
    if (runtime && *runtime) return std::string(runtime) + "/sorvane";
    if (euid == 0) return "/run/sorvane";
    return "/tmp/sorvane-" + std::to_string(euid);
}

namespace {

// A problem as OpenPrivateFolderAt tells it, made a sentence about the folder at path.
void Explain(std::string& problem, const char* what, const std::string& path) {
    if (!problem.empty()) problem = std::string(what) + " \"" + path + "\" " + problem;
}

CFileDescriptor OpenRuntime(const std::string& folder, bool make, std::string& reason) {
    CFileDescriptor fd = OpenPrivateFolderAt(AT_FDCWD, folder, make, reason);
    Explain(reason, "The runtime folder", folder);
    return fd;
}

}  // namespace

CFileDescriptor OpenRuntimeFolder(std::string& reason) {
    return OpenRuntime(CNamedLock::Folder(), true, reason);
}

CFileDescriptor OpenRuntimeSubfolder(const std::string& name, bool make, std::string& reason) {
    const std::string folder = CNamedLock::Folder();
    const CFileDescriptor runtime = OpenRuntime(folder, make, reason);
    if (!runtime.IsOpen()) return {};
    CFileDescriptor fd = OpenPrivateFolderAt(runtime.Get(), name, make, reason);
    Explain(reason, "The folder", JoinPath(folder, name));
    return fd;
}
