/*
 * Fills a table of function pointers with the system's calls and hands out two of them: a
 * changeable copy, and the constant original from which that copy can be restored.
 */
#include "platform/SysCalls.h"

#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The C library declares open, openat, fcntl and ioctl with variable arguments, so their addresses
// do not fit the table's fixed signatures.
int RealOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int RealOpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    return ::openat(dirFd, path, flags, mode);
}

int RealFcntl(int fd, int command, long argument) {
    return ::fcntl(fd, command, argument);
}

int RealIoctl(int fd, unsigned long request, void* argument) {
    return ::ioctl(fd, request, argument);
}

int InotifyInit(int flags) {
    return ::inotify_init1(flags);
}

int InotifyWatch(int fd, const char* path, uint32_t mask) {
    return ::inotify_add_watch(fd, path, mask);
}

// Filled by position, so the order must be that of the members in SysCalls: close and fsync
// swapped would still compile.
const SysCalls kReal = {
    &RealOpen,  &RealOpenAt,  &::close,           &::read,       &::write,     &::pread,
    &::pwrite,  &::ftruncate, &::fsync,           &::renameat2,  &::linkat,    &::unlinkat,
    &::flock,   &::mkdir,     &::mkdirat,         &::fstat,      &::fstatat,   &::faccessat,
    &RealFcntl, &RealIoctl,   &::copy_file_range, &::sendfile,   &::fchown,    &::fchownat,
    &::fchmod,  &::futimens,  &::utimensat,       &::readlinkat, &::symlinkat, &::fdopendir,
    &::readdir, &::closedir,  &::sync_file_range, &::fgetxattr,  &::fsetxattr, &::lseek,
    &::syncfs,  &InotifyInit, &InotifyWatch,      &::fstatfs,
};

// A copy, so that replacing a member leaves kReal intact.
SysCalls g_sys = kReal;

}  // namespace

SysCalls& Sys() {
    return g_sys;
}

const SysCalls& RealSysCalls() {
    return kReal;
}
