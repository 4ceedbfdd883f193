#include "platform/SysCalls.h"

#include <sys/file.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cstdio>

namespace {

int RealOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int RealFcntl(int fd, int command, long argument) {
    return ::fcntl(fd, command, argument);
}

const SysCalls kReal = {
    &RealOpen,    &::close,           &::read,     &::write,    &::pread,
    &::pwrite,    &::ftruncate,       &::fsync,    &::rename,   &::unlink,
    &::flock,     &::mkdir,           &::lstat,    &::stat,     &::fstat,
    &RealFcntl,   &::copy_file_range, &::sendfile, &::fchownat, &::fchmodat,
    &::utimensat, &::readlink,        &::symlink,  &::opendir,  &::readdir,
    &::closedir,  &::sync_file_range,
};

SysCalls g_sys = kReal;

}  // namespace

SysCalls& Sys() {
    return g_sys;
}

const SysCalls& RealSysCalls() {
    return kReal;
}
