#include "platform/SysCalls.h"

#include <unistd.h>

#include <cstdio>

namespace {

int RealOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

const SysCalls kReal = {
    &RealOpen, &::close,     &::read,  &::write,  &::pread,
    &::pwrite, &::ftruncate, &::fsync, &::rename, &::unlink,
};

SysCalls g_sys = kReal;

}  // namespace

SysCalls& Sys() {
    return g_sys;
}

const SysCalls& RealSysCalls() {
    return kReal;
}
