#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

// The system calls that touch files, behind one table so that a test can make any of them fail
// (a full disk, a vanished folder) without a real fault. Members are added as the code needs
// them; every member defaults to the real call.
struct SysCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, std::size_t count);
    ssize_t (*write)(int fd, const void* buffer, std::size_t count);
    ssize_t (*pread)(int fd, void* buffer, std::size_t count, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buffer, std::size_t count, off_t offset);
    int (*ftruncate)(int fd, off_t length);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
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
