#include "platform/CNamedLock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

bool IsLockName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int WaitForLock(int fd) {
    while (Sys().flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return 0;
    return 1;
}

}  // namespace

int CNamedLock::Acquire(const std::string& name) {
    Release();
    const std::string folder = Folder();
    if (!IsLockName(name) || !MakePrivateFolder(folder)) return 0;
    const int fd =
        Sys().open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    if (!WaitForLock(fd)) {
        Sys().close(fd);
        return 0;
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
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/sorvane";
    return "/tmp/sorvane-" + std::to_string(geteuid());
}
