#include "platform/Files.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>

#include "platform/CFileDescriptor.h"
#include "platform/SysCalls.h"
#include "platform/SystemError.h"

std::string JoinPath(const std::string& folder, const std::string& name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append(1, '/').append(name);
    return path;
}

int OpenFolderToList(const std::string& path) {
    return Sys().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
}

int OpenFolderToWriteIn(const std::string& path) {
    const int fd = OpenFolderToList(path);
    if (fd >= 0 || errno != EACCES) return fd;
    return Sys().open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
}

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

DIR* OpenFolderStream(int folderFd) {
    CFileDescriptor fd(Sys().openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!fd.IsOpen()) return nullptr;
    DIR* stream = Sys().fdopendir(fd.Get());
    // The stream closes the descriptor from now on.
    if (stream) fd.Release();
    return stream;
}

namespace {

// syncfs needs a descriptor that is more than a path, on the folder's file system: a file
// without a name made in the folder, as anyone who may work in it may make; else, where the file
// system has no such files, the folder above, when it can be read and is on the same file system.
// A folder above on another file system leaves the fsync's refusal (EBADF) as the reason.
bool SyncFileSystemOf(int folderFd, std::error_code& error) {
    const CFileDescriptor file(Sys().openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (file.IsOpen()) return Sys().syncfs(file.Get()) == 0 || Fail(error);
    const CFileDescriptor above(
        Sys().openat(folderFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    struct stat folder, parent;
    if (!above.IsOpen() || Sys().fstat(folderFd, &folder) != 0 ||
        Sys().fstat(above.Get(), &parent) != 0)
        return Fail(error);
    if (folder.st_dev != parent.st_dev) return Fail(error, EBADF);
    return Sys().syncfs(above.Get()) == 0 || Fail(error);
}

}  // namespace

// A folder that may be written but not read (a drop box) is open only as a path, which neither
// fsync nor syncfs takes, and cannot be opened otherwise: its whole file system is synced.
bool SyncFolder(int folderFd, std::error_code& error) {
    error.clear();
    if (Sys().fsync(folderFd) == 0) return true;
    if (errno != EBADF) return Fail(error);
    return SyncFileSystemOf(folderFd, error);
}

bool RenameEntry(int fromFd, const std::string& from, int toFd, const std::string& to, bool replace,
                 std::error_code& error) {
    error.clear();
    const unsigned flags = replace ? 0 : RENAME_NOREPLACE;
    if (Sys().renameat2(fromFd, from.c_str(), toFd, to.c_str(), flags) == 0) return true;
    if (replace || errno != EINVAL) return Fail(error);
    struct stat taken;
    if (Sys().fstatat(toFd, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return Fail(error, EEXIST);
    return Sys().renameat2(fromFd, from.c_str(), toFd, to.c_str(), 0) == 0 || Fail(error);
}

// The request is declared with a long, which some file systems fill whole (FUSE passes the
// declared size on) and others only in part (ext4 writes an int): a smaller variable would be
// overrun.
bool InodeGeneration(int fd, std::uintmax_t& generation) {
    long value = 0;
    if (Sys().ioctl(fd, FS_IOC_GETVERSION, &value) != 0) return false;
    generation = std::uintmax_t(value);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameContent(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim);
}

bool NameIsFile(int folderFd, const std::string& name, const struct stat& status) {
    struct stat named;
    return Sys().fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(named, status);
}

namespace {

constexpr int kPrivateFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Why the folder open at fd is not private to this user; empty when it is.
std::string WhyNotPrivate(int fd) {
    struct stat status;
    if (Sys().fstat(fd, &status) != 0)
        return std::string("cannot be looked at: ") + std::strerror(errno);
    if (status.st_uid != geteuid()) return "belongs to another user";
    if ((status.st_mode & 077) == 0) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(status.st_mode & 07777));
    return std::string("is open to other users (mode ") + mode + ")";
}

// Why name could not be opened as a folder, with error the open's errno. What stands there is
// looked at again only to say so: the refusal is the failed open's.
std::string WhyNotOpened(int parentFd, const std::string& name, int error) {
    struct stat status;
    if (Sys().fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode)) return "is a symbolic link";
        if (!S_ISDIR(status.st_mode)) return "is not a folder";
        if (status.st_uid != geteuid()) return "belongs to another user";
    }
    return std::string("cannot be opened: ") + std::strerror(error);
}

}  // namespace

// Nearly always there already, the folder is made only when opening finds nothing; made by
// someone else in between, it is refused like any folder of theirs.
CFileDescriptor OpenPrivateFolderAt(int parentFd, const std::string& name, bool make,
                                    std::string& problem) {
    problem.clear();
    CFileDescriptor fd(Sys().openat(parentFd, name.c_str(), kPrivateFolderFlags, 0));
    if (!fd.IsOpen() && errno == ENOENT) {
        if (!make) return fd;
        if (Sys().mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
            problem = std::string("cannot be made: ") + std::strerror(errno);
            return fd;
        }
        fd.Reset(Sys().openat(parentFd, name.c_str(), kPrivateFolderFlags, 0));
    }
    if (!fd.IsOpen()) {
        problem = WhyNotOpened(parentFd, name, errno);
        return fd;
    }
    problem = WhyNotPrivate(fd.Get());
    if (!problem.empty()) fd.Reset();
    return fd;
}

bool WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = Sys().write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes += written;
        count -= std::size_t(written);
    }
    return true;
}
