/*
 * Compares a fresh lstat with the given status; a failed lstat means false.
 */
#include "mover/PathNamesFile.h"

#include "platform/SysCalls.h"

bool PathNamesFile(const std::string& path, const struct stat& status) {
    struct stat named;
    return Sys().lstat(path.c_str(), &named) == 0 && named.st_dev == status.st_dev &&
           named.st_ino == status.st_ino;
}
