#include "platform/AccessList.h"

#include <endian.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/SysCalls.h"
#include "platform/SystemError.h"

namespace {

const char kAccessList[] = "system.posix_acl_access";

// The list as the kernel stores it: a 4-byte version, then 8-byte entries of a 16-bit tag, 16-bit
// permissions and a 32-bit id, all little-endian, in the order of their tags.
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8;
constexpr std::uint16_t kUserObject = 0x01;
constexpr std::uint16_t kGroupObject = 0x04;
constexpr std::uint16_t kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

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

void AppendEntry(std::vector<char>& list, std::uint16_t tag, mode_t permissions) {
    const std::uint16_t entry[2] = {htole16(tag), htole16(std::uint16_t(permissions & 07))};
    const std::uint32_t id = htole32(kNoId);
    list.insert(list.end(), reinterpret_cast<const char*>(entry),
                reinterpret_cast<const char*>(entry) + sizeof entry);
    list.insert(list.end(), reinterpret_cast<const char*>(&id),
                reinterpret_cast<const char*>(&id) + sizeof id);
}

// The list that says what the permission bits of mode say and nothing more: the kernel keeps no
// list for it, only the bits.
std::vector<char> MinimalList(mode_t mode) {
    const std::uint32_t version = htole32(kVersion);
    std::vector<char> list(reinterpret_cast<const char*>(&version),
                           reinterpret_cast<const char*>(&version) + sizeof version);
    AppendEntry(list, kUserObject, mode >> 6);
    AppendEntry(list, kGroupObject, mode >> 3);
    AppendEntry(list, kOther, mode);
    return list;
}

bool NoList(int error) {
    return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP;
}

// Whether the file certainly holds no list; a list that cannot be read may be there.
bool HasNoList(int fd) {
    return Sys().fgetxattr(fd, kAccessList, nullptr, 0) < 0 && NoList(errno);
}

// A copy made in a folder with a default list starts with that list's entries: they go, or else
// the copy fails, since it could grant someone what the file did not. Mostly there is nothing to
// remove, which a look finds out more cheaply than a change.
bool RemoveInheritedList(int copyFd, mode_t mode, std::error_code& error) {
    if (HasNoList(copyFd)) return true;
    const std::vector<char> list = MinimalList(mode);
    return Sys().fsetxattr(copyFd, kAccessList, list.data(), list.size(), 0) == 0 || Fail(error);
}

}  // namespace

bool CopyAccessList(int sourceFd, int copyFd, mode_t mode, std::error_code& error) {
    error.clear();
    const ssize_t size = Sys().fgetxattr(sourceFd, kAccessList, nullptr, 0);
    if (size < 0) return NoList(errno) ? RemoveInheritedList(copyFd, mode, error) : Fail(error);
    std::vector<char> list(static_cast<std::size_t>(size));
    const ssize_t read = Sys().fgetxattr(sourceFd, kAccessList, list.data(), list.size());
    if (read < 0) return NoList(errno) ? RemoveInheritedList(copyFd, mode, error) : Fail(error);
    list.resize(std::size_t(read));
    if (Sys().fsetxattr(copyFd, kAccessList, list.data(), list.size(), 0) == 0) return true;
    const mode_t group = mode & (GroupEntry(list) << 3);
    return Sys().fchmod(copyFd, (mode & ~S_IRWXG) | group) == 0 || Fail(error);
}
