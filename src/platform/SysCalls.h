#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cstddef>
#include <cstdint>

// The system calls that touch files, behind one table so that a test can make any of them fail
// (a full disk, a vanished folder) or act at an exact moment (a name replaced just before a
// delete) without a real fault. Members are added as the code needs them; every member
// defaults to the real call.
struct SysCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int dirFd, const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, std::size_t count);
    ssize_t (*write)(int fd, const void* buffer, std::size_t count);
    ssize_t (*pread)(int fd, void* buffer, std::size_t count, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buffer, std::size_t count, off_t offset);
    int (*ftruncate)(int fd, off_t length);
    int (*fsync)(int fd);
    int (*renameat2)(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags);
    int (*linkat)(int fromDirFd, const char* from, int toDirFd, const char* to, int flags);
    int (*unlinkat)(int dirFd, const char* path, int flags);
    int (*flock)(int fd, int operation);
    int (*mkdir)(const char* path, mode_t mode);
    int (*mkdirat)(int dirFd, const char* path, mode_t mode);
    int (*fstat)(int fd, struct stat* status);
    int (*fstatat)(int dirFd, const char* path, struct stat* status, int flags);
    int (*faccessat)(int dirFd, const char* path, int mode, int flags);
    int (*fcntl)(int fd, int command, long argument);
    int (*ioctl)(int fd, unsigned long request, void* argument);
    ssize_t (*copy_file_range)(int in, off_t* inOffset, int out, off_t* outOffset,
                               std::size_t count, unsigned flags);
    ssize_t (*sendfile)(int out, int in, off_t* offset, std::size_t count);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchownat)(int dirFd, const char* path, uid_t owner, gid_t group, int flags);
    int (*fchmod)(int fd, mode_t mode);
    int (*futimens)(int fd, const struct timespec times[2]);
    int (*utimensat)(int dirFd, const char* path, const struct timespec times[2], int flags);
    ssize_t (*readlinkat)(int dirFd, const char* path, char* buffer, std::size_t size);
    int (*symlinkat)(const char* target, int dirFd, const char* path);
    DIR* (*fdopendir)(int fd);
    struct dirent* (*readdir)(DIR* directory);
    int (*closedir)(DIR* directory);
    int (*sync_file_range)(int fd, off_t offset, off_t count, unsigned flags);
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, std::size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*syncfs)(int fd);
    int (*inotify_init1)(int flags);
    int (*inotify_add_watch)(int fd, const char* path, uint32_t mask);
    int (*fstatfs)(int fd, struct statfs* status);
};

// The table in use.
SysCalls& Sys();

// The real calls.
const SysCalls& RealSysCalls();

// Restores the real table when it goes out of scope; tests change Sys() members in between.
class ScopedSysCalls {
public:
    ScopedSysCalls() = default;
    ~ScopedSysCalls() { Sys() = RealSysCalls(); }
    ScopedSysCalls(const ScopedSysCalls&) = delete;
    ScopedSysCalls& operator=(const ScopedSysCalls&) = delete;
};
