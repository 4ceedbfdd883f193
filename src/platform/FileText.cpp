#include "platform/FileText.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/CFileDescriptor.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

std::string Failure(const char* what, const std::string& path) {
    return std::string("Unable to ") + what + " \"" + path + "\": " + std::strerror(errno);
}

// A name of our own next to the file: hidden, and never one a reader of *.ini lists.
CFileDescriptor CreateTemporary(int folderFd, const std::string& name, std::string& temporary) {
    for (int attempt = 0;; ++attempt) {
        temporary = "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int fd = Sys().openat(folderFd, temporary.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // A name left over by an earlier process of the same number is passed over.
        if (fd >= 0 || errno != EEXIST || attempt == 99) return CFileDescriptor(fd);
    }
}

// Writes the temporary file whole and durably, with the permissions of the file it replaces.
bool FillTemporary(int fd, int folderFd, const std::string& name, const std::string& text) {
    struct stat old;
    if (Sys().fstatat(folderFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode) && Sys().fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    return WriteAll(fd, text.data(), text.size()) && Sys().fsync(fd) == 0;
}

}  // namespace

bool ReadFileText(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    const CFileDescriptor file(
        Sys().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (!file.IsOpen() && errno == ENOENT) return true;
    struct stat status;
    if (file.IsOpen() && Sys().fstat(file.Get(), &status) == 0 && !S_ISREG(status.st_mode))
        errno = EINVAL;
    else if (file.IsOpen())
        for (char buffer[4096];;) {
            const ssize_t count = Sys().read(file.Get(), buffer, sizeof buffer);
            if (count == 0) return true;
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) break;
            text.append(buffer, std::size_t(count));
        }
    error = Failure("read", path);
    return false;
}

bool ReplaceFileText(const std::string& path, const std::string& text, std::string& error) {
    const std::size_t slash = path.find_last_of('/');
    // The folder keeps its "/" when it is the root.
    const std::string folder =
        slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const CFileDescriptor folderFd(OpenFolderToWriteIn(folder));
    std::string temporary;
    CFileDescriptor file;
    if (folderFd.IsOpen()) file = CreateTemporary(folderFd.Get(), name, temporary);
    if (!file.IsOpen()) {
        error = Failure("write", path);
        return false;
    }
    const bool replaced =
        FillTemporary(file.Get(), folderFd.Get(), name, text) &&
        Sys().renameat2(folderFd.Get(), temporary.c_str(), folderFd.Get(), name.c_str(), 0) == 0;
    if (!replaced) {
        error = Failure("write", path);
        const int reason = errno;
        Sys().unlinkat(folderFd.Get(), temporary.c_str(), 0);
        errno = reason;
        return false;
    }
    if (SyncFolder(folderFd.Get())) return true;
    error = Failure("write", path);
    return false;
}
