#include "mover/CTempEntry.h"

#include <errno.h>
#include <unistd.h>

#include "mover/PrivateName.h"
#include "platform/AccessList.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"
#include "platform/SystemError.h"

namespace {

constexpr int kAttempts = 100;
constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;

// What a file system answers to owners or permission bits it cannot hold (exFAT, FAT, some
// network and FUSE file systems); the data and times still have to be right.
bool CannotHold(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EINVAL;
}

// Opens the entry of that name as a path to work on, never following it should it be a link;
// closed unless it is the very entry status describes.
CFileDescriptor OpenOwnEntry(int folderFd, const std::string& name, struct stat& status) {
    CFileDescriptor fd(Sys().openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
    struct stat opened;
    if (fd.IsOpen() && Sys().fstat(fd.Get(), &opened) == 0 && SameFile(opened, status)) {
        status = opened;
        return fd;
    }
    return {};
}

}  // namespace

// A named entry is removed only while its name still leads to it.
CTempEntry::~CTempEntry() {
    if (!m_committed && !m_name.empty() && NameIsFile(m_folderFd, m_name, m_status))
        Sys().unlinkat(m_folderFd, m_name.c_str(), 0);
}

bool CTempEntry::CreateFile(std::error_code& error) {
    error.clear();
    m_fd.Reset(Sys().openat(m_folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!m_fd.IsOpen()) return CreateNamedFile(error);
    return Sys().fstat(m_fd.Get(), &m_status) == 0 || Fail(error);
}

// Creation is exclusive, so a name taken by anyone else is passed over.
bool CTempEntry::CreateNamedFile(std::error_code& error) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = NextPrivateName();
        Tell(name, nullptr);
        m_fd.Reset(Sys().openat(m_folderFd, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!m_fd.IsOpen() && errno == EEXIST) continue;
        if (!m_fd.IsOpen()) return Fail(error);
        m_name = name;
        if (Sys().fstat(m_fd.Get(), &m_status) != 0) return Fail(error);
        Tell(name, &m_status);
        return true;
    }
    return Fail(error, EEXIST);
}

bool CTempEntry::CreateSymlink(const std::string& target, std::error_code& error) {
    error.clear();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = NextPrivateName();
        Tell(name, nullptr);
        if (Sys().symlinkat(target.c_str(), m_folderFd, name.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return Fail(error);
        }
        m_name = name;
        m_link = true;
        if (Sys().fstatat(m_folderFd, name.c_str(), &m_status, AT_SYMLINK_NOFOLLOW) != 0)
            return Fail(error);
        Tell(name, &m_status);
        m_fd = OpenOwnEntry(m_folderFd, name, m_status);
        // The name leads elsewhere now, or the link cannot be opened.
        return m_fd.IsOpen() || Fail(error, ENOENT);
    }
    return Fail(error, EEXIST);
}

// The owner first, since a change of owner clears the set-user-ID and set-group-ID bits; the
// times last, since writing the data moved them. Every change is made on the entry's own
// descriptor.
bool CTempEntry::CopyAttributes(const struct stat& status, int sourceFd, std::error_code& error) {
    error.clear();
    if (geteuid() == 0 && !SetOwner(status.st_uid, status.st_gid, error)) {
        if (!CannotHold(error.value())) return false;
        error.clear();  // the copy stays the mover's
    }
    if (!m_link && !CopyPermissions(status, sourceFd, error)) return false;
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    return SetTimes(times, error);
}

// A link copy is held by an O_PATH descriptor, which fchown refuses.
bool CTempEntry::SetOwner(uid_t user, gid_t group, std::error_code& error) {
    if (!m_link) return Sys().fchown(m_fd.Get(), user, group) == 0 || Fail(error);
    // Not by path: the empty name with AT_EMPTY_PATH is the link's own descriptor, so nothing
    // planted under the private name meanwhile can be reached.
    return Sys().fchownat(m_fd.Get(), "", user, group, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0 ||
           Fail(error);
}

// A link copy is held by an O_PATH descriptor, which futimens refuses.
bool CTempEntry::SetTimes(const struct timespec times[2], std::error_code& error) {
    if (!m_link) return Sys().futimens(m_fd.Get(), times) == 0 || Fail(error);
    // Not by path: the empty name with AT_EMPTY_PATH is the link's own descriptor, so nothing
    // planted under the private name meanwhile can be reached.
    return Sys().utimensat(m_fd.Get(), "", times, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0 ||
           Fail(error);
}

// Set-user-ID and set-group-ID are kept only where the copy has the file's owner and group: on a
// copy that belongs to the mover, they would let whoever wrote the file run it as the mover. Nor
// are they kept for a file of more than one link: a set-ID program of someone else's that a user
// merely linked into the source would become a copy of that user's keeping.
bool CTempEntry::CopyPermissions(const struct stat& status, int sourceFd, std::error_code& error) {
    struct stat copy;
    if (Sys().fstat(m_fd.Get(), &copy) != 0) return Fail(error);
    mode_t mode = status.st_mode & 07777;
    if (copy.st_uid != status.st_uid || status.st_nlink > 1) mode &= ~S_ISUID;
    if (copy.st_gid != status.st_gid || status.st_nlink > 1) mode &= ~S_ISGID;
    // A file system that cannot hold permission bits holds no access list either.
    if (!SetMode(mode, error)) {
        if (!CannotHold(error.value())) return false;
        error.clear();
        return true;
    }
    return CopyAccessList(sourceFd, m_fd.Get(), mode, error);
}

// A system that refuses set-ID bits (a service kept from setting them) still gets the other
// bits rather than none; mode becomes what was set, and the caller can learn of the loss.
bool CTempEntry::SetMode(mode_t& mode, std::error_code& error) {
    if (Sys().fchmod(m_fd.Get(), mode) == 0) return true;
    if (errno != EPERM || (mode & kSetIdBits) == 0) return Fail(error);
    if (Sys().fchmod(m_fd.Get(), mode & ~kSetIdBits) != 0) return Fail(error);
    mode &= ~kSetIdBits;
    m_setIdBitsRefused = true;
    return true;
}

// A file without a name is linked straight to a free final name, which never replaces; over an
// existing one it needs a private name first, since only a rename replaces. Others who may write
// in the folder could have put something else under the private name meanwhile: the final name
// must lead to the entry made here, or the commit failed and the source stays.
bool CTempEntry::Commit(const std::string& finalName, bool replace, std::error_code& error) {
    error.clear();
    if (m_name.empty()) {
        // linkat through the descriptor's path needs no capability, unlike AT_EMPTY_PATH.
        if (Sys().linkat(AT_FDCWD, DescriptorPath(m_fd.Get()).c_str(), m_folderFd,
                         finalName.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_committed = true;
            return NamedAs(finalName, error);
        }
        if (errno != EEXIST || !replace) return Fail(error);
        if (!NameFile(error)) return false;
    }
    if (!NamedAs(m_name, error) ||
        !RenameEntry(m_folderFd, m_name, m_folderFd, finalName, replace, error))
        return false;
    m_committed = true;
    return NamedAs(finalName, error);
}

// Whether name leads to the entry made here; ENOENT when it does not, whatever it leads to.
bool CTempEntry::NamedAs(const std::string& name, std::error_code& error) const {
    return NameIsFile(m_folderFd, name, m_status) || Fail(error, ENOENT);
}

void CTempEntry::Tell(const std::string& name, const struct stat* entry) {
    if (m_onPrivateName) m_onPrivateName(name, entry);
}

bool CTempEntry::NameFile(std::error_code& error) {
    const std::string self = DescriptorPath(m_fd.Get());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = NextPrivateName();
        Tell(name, &m_status);  // before the name exists, so that no named copy is ever unrecorded
        if (Sys().linkat(AT_FDCWD, self.c_str(), m_folderFd, name.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            m_name = name;
            return true;
        }
        if (errno != EEXIST) return Fail(error);
    }
    return Fail(error, EEXIST);
}
