#include "platform/FileText.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/AccessList.h"
#include "platform/CFileDescriptor.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

std::string Failure(const char* what, const std::string& path, int code = errno) {
    return std::string("Unable to ") + what + " \"" + path + "\": " + std::strerror(code);
}

// The file that is replaced, open for reading to take its access list from; not open when there
// is none, or when the name is no regular file and so is replaced as if new.
struct OldFile {
    CFileDescriptor fd;
    struct stat status {};
};

bool OpenOldFile(int folderFd, const std::string& name, OldFile& old) {
    old.fd = CFileDescriptor(
        Sys().openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (!old.fd.IsOpen()) return errno == ENOENT || errno == ELOOP;
    if (Sys().fstat(old.fd.Get(), &old.status) != 0) return false;
    if (!S_ISREG(old.status.st_mode)) old.fd = CFileDescriptor();
    return true;
}

// A name of our own next to the file: hidden, and never one a reader of *.ini lists. It grants
// no more than the old file's owner had from the start, so that nobody who watches the folder
// can open it before it has the old file's permissions.
CFileDescriptor CreateTemporary(int folderFd, const std::string& name, const OldFile& old,
                                std::string& temporary) {
    const mode_t mode = old.fd.IsOpen() ? old.status.st_mode & 0600 : 0644;
    for (int attempt = 0;; ++attempt) {
        temporary = "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int fd = Sys().openat(folderFd, temporary.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // A name left over by an earlier process of the same number is passed over.
        if (fd >= 0 || errno != EEXIST || attempt == 99) return CFileDescriptor(fd);
    }
}

std::string UserName(uid_t uid) {
    char buffer[4096];
    passwd entry, *found = nullptr;
    return getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found
               ? "\"" + std::string(found->pw_name) + "\""
               : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    char buffer[4096];
    group entry, *found = nullptr;
    return getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found
               ? "\"" + std::string(found->gr_name) + "\""
               : std::to_string(gid);
}

// Gives the temporary file the owner, the group, the permissions and the access list of the
// file it replaces. Only root gives a file away, but a member of the file's group may give it
// that group. A group that cannot be kept takes the group's rights and the access list with it:
// they were granted to others than the user's own group.
bool TakeOverOldFile(int fd, const OldFile& old, const std::string& path, std::string& notice) {
    if (!old.fd.IsOpen()) return true;
    struct stat created;
    if (Sys().fstat(fd, &created) != 0) return false;
    const uid_t owner = old.status.st_uid;
    const gid_t group = old.status.st_gid;
    bool ownerKept = created.st_uid == owner, groupKept = created.st_gid == group;
    int reason = 0;
    if (!(ownerKept && groupKept)) {
        if (Sys().fchown(fd, owner, group) == 0) {
            ownerKept = groupKept = true;
        } else {
            reason = errno;
            // Not root: the group alone, which a member of it may give.
            if (!groupKept && Sys().fchown(fd, uid_t(-1), group) == 0)
                groupKept = true;
            else if (!groupKept)
                reason = errno;
        }
    }
    std::string lost = ownerKept ? "" : "its owner " + UserName(owner);
    if (!groupKept)
        lost += (ownerKept ? "" : " and ") + ("its group " + GroupName(group)) +
                ", the group's rights and any access control list";
    if (!lost.empty())
        notice = "Saved \"" + path + "\" without " + lost + ": " + std::strerror(reason);
    const mode_t mode = old.status.st_mode & (groupKept ? 07777 : 07707);
    // After the owner changed, which takes the set-ID bits away.
    std::error_code error;
    return Sys().fchmod(fd, mode) == 0 &&
           (!groupKept || CopyAccessList(old.fd.Get(), fd, mode, error));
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

bool ReplaceFileText(const std::string& path, const std::string& text, std::string& error,
                     std::string& notice) {
    notice.clear();
    const std::size_t slash = path.find_last_of('/');
    // The folder keeps its "/" when it is the root.
    const std::string folder =
        slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const CFileDescriptor folderFd(OpenFolderToWriteIn(folder));
    OldFile old;
    std::string temporary;
    CFileDescriptor file;
    if (folderFd.IsOpen() && OpenOldFile(folderFd.Get(), name, old))
        file = CreateTemporary(folderFd.Get(), name, old, temporary);
    if (!file.IsOpen()) {
        error = Failure("write", path);
        return false;
    }
    const bool replaced =
        TakeOverOldFile(file.Get(), old, path, notice) &&
        WriteAll(file.Get(), text.data(), text.size()) && Sys().fsync(file.Get()) == 0 &&
        Sys().renameat2(folderFd.Get(), temporary.c_str(), folderFd.Get(), name.c_str(), 0) == 0;
    if (!replaced) {
        error = Failure("write", path);
        notice.clear();
        const int reason = errno;
        Sys().unlinkat(folderFd.Get(), temporary.c_str(), 0);
        errno = reason;
        return false;
    }
    std::error_code synced;
    if (SyncFolder(folderFd.Get(), synced)) return true;
    error = Failure("write", path, synced.value());
    return false;
}
