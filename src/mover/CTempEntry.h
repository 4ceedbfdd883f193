#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <system_error>

#include "platform/CFileDescriptor.h"

// A new entry in a folder that becomes a final name in one step, replacing what had that name.
// A file is made without any name where the file system allows it (O_TMPFILE), so that a copy
// cut short by a crash leaves nothing behind; it is named only when it is complete. Elsewhere,
// and for links, the entry has a private name until then, told to the journal of the move before
// it exists, so that a later cycle may remove it should this mover be killed. Until committed,
// the entry is removed again when the object goes away, so that a failed copy leaves nothing
// behind.
class CTempEntry {
public:
    // Told each private name before the entry gets it (entry nullptr), and again once it has it.
    using PrivateNameHandler =
        std::function<void(const std::string& name, const struct stat* entry)>;

    // An entry in the folder open at folderFd.
    explicit CTempEntry(int folderFd, PrivateNameHandler onPrivateName = {})
        : m_folderFd(folderFd), m_onPrivateName(std::move(onPrivateName)) {}
    ~CTempEntry();
    CTempEntry(const CTempEntry&) = delete;
    CTempEntry& operator=(const CTempEntry&) = delete;

    // Creates an empty regular file, write-only and readable by its owner alone, and holds a
    // flock on it while the object lives; its descriptor is GetDescriptor(). False with the
    // reason in error when it cannot be made.
    bool CreateFile(std::error_code& error);

    // Creates a symbolic link to target; false with the reason in error on failure.
    bool CreateSymlink(const std::string& target, std::error_code& error);

    // Gives the entry the owner (for root), permission bits, access list and times of status and
    // of the file open at sourceFd (-1 for a link), on the entry itself, never through a name
    // that could have been replaced by a link. Owner and bits that the file system cannot hold
    // are left as they are, but the copy never grants more than the file did. False with the
    // reason in error when the times or the narrowing of the bits fail.
    bool CopyAttributes(const struct stat& status, int sourceFd, std::error_code& error);

    // Whether the system refused the set-user-ID or set-group-ID bit that CopyAttributes was to
    // give the copy, which then has its other permission bits without them.
    bool SetIdBitsRefused() const { return m_setIdBitsRefused; }

    // Gives the entry the final name, replacing whatever has that name unless replace is false;
    // false with the reason in error on failure: EEXIST when the name is taken and may not be
    // replaced, ENOENT when the name does not lead to the entry afterwards.
    bool Commit(const std::string& finalName, bool replace, std::error_code& error);

    // The entry's state once created: its device and inode stay with it under any name.
    const struct stat& GetStatus() const { return m_status; }

    // The file's descriptor, or the link's O_PATH one; -1 before either is created.
    int GetDescriptor() const { return m_fd.Get(); }

private:
    bool CreateNamedFile(std::error_code& error);
    bool NameFile(std::error_code& error);
    bool CopyPermissions(const struct stat& status, int sourceFd, std::error_code& error);
    bool SetMode(mode_t& mode, std::error_code& error);
    bool SetOwner(uid_t user, gid_t group, std::error_code& error);
    bool SetTimes(const struct timespec times[2], std::error_code& error);
    bool NamedAs(const std::string& name, std::error_code& error) const;
    void Tell(const std::string& name, const struct stat* entry);

    int m_folderFd;
    std::string m_name;
    CFileDescriptor m_fd;  // the file, or the link opened as a path
    struct stat m_status {};
    PrivateNameHandler m_onPrivateName;
    bool m_link = false;
    bool m_committed = false;
    bool m_setIdBitsRefused = false;
};
