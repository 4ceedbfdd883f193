#include "platform/AccessList.h"

#include <endian.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/SysCalls.h"

namespace {

const char kAccessList[] = "system.posix_acl_access";

// The list as the kernel stores it: a 4-byte version, then 8-byte entries of a 16-bit tag, 16-bit
// permissions and a 32-bit id, all little-endian.
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8;
constexpr std::uint16_t kGroupObject = 0x04;

// The permissions of the list's entry for the file's group; none when the list has no such entry.
mode_t GroupEntry(const std::vector<char>& list) {
    for (std::size_t at = kHeaderSize; at + kEntrySize <= list.size(); at += kEntrySize) {
        std::uint16_t tag, permissions;
        std::memcpy(&tag, &list[at], sizeof tag);
        std::memcpy(&permissions, &list[at + 2], sizeof permissions);
        if (le16toh(tag) == kGroupObject) return le16toh(permissions) & 07;
    }
    return 0;
}

bool NoList(int error) {
    return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

int CopyAccessList(int sourceFd, int copyFd, mode_t mode) {
    const ssize_t size = Sys().fgetxattr(sourceFd, kAccessList, nullptr, 0);
    if (size < 0) return NoList(errno);
    std::vector<char> list(static_cast<std::size_t>(size));
    const ssize_t read = Sys().fgetxattr(sourceFd, kAccessList, list.data(), list.size());
    if (read < 0) return NoList(errno);
    list.resize(std::size_t(read));
    if (Sys().fsetxattr(copyFd, kAccessList, list.data(), list.size(), 0) == 0) return 1;
    const mode_t group = mode & (GroupEntry(list) << 3);
    return Sys().fchmod(copyFd, (mode & ~S_IRWXG) | group) == 0;
}
