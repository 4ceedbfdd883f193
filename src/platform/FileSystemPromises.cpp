#include "platform/FileSystemPromises.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>

#include "platform/CFileDescriptor.h"
#include "platform/SysCalls.h"

namespace {

// The magic numbers of statfs for the file systems whose semantics are known to be local.
constexpr std::array<unsigned long, 10> kLocalFileSystems = {
    0xEF53,      // ext2, ext3, ext4
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0xF2F52010,  // f2fs
    0x2FC12FC1,  // zfs
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
    0xCA451A4E,  // bcachefs
};

}  // namespace

Promises PromisesOf(int fd) {
    struct statfs status;
    if (Sys().fstatfs(fd, &status) != 0) return Promises::kFew;
    const auto type = static_cast<unsigned long>(status.f_type) & 0xFFFFFFFFul;
    return std::find(kLocalFileSystems.begin(), kLocalFileSystems.end(), type) !=
                   kLocalFileSystems.end()
               ? Promises::kLocal
               : Promises::kFew;
}

// AT_STATX_FORCE_SYNC makes FUSE and network file systems ask for the attributes instead of
// answering from what they last heard.
bool StatusAfresh(int fd, struct stat& status) {
    return Sys().fstatat(fd, "", &status, AT_EMPTY_PATH | AT_STATX_FORCE_SYNC) == 0;
}

// A link cannot be opened without following it; it is looked at by name, forced past the cache
// as far as the file system lets.
bool StatusOfNameAfresh(int folderFd, const std::string& name, struct stat& status) {
    const CFileDescriptor fd(
        Sys().openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (fd.IsOpen()) return StatusAfresh(fd.Get(), status);
    if (errno != ELOOP) return false;
    return Sys().fstatat(folderFd, name.c_str(), &status,
                         AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC) == 0;
}
