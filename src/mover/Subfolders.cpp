/*
 * Opens and makes folders one level at a time, each relative to the descriptor of the folder
 * above, and works out the relative path a file arrives under. Listing opens just what exists; the
 * destination side makes a missing level, mirrors a model folder onto it and syncs its parent
 * before going on. A walk stops at the first level that fails, with the reason in error.
 */
#include "mover/Subfolders.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "config/SubfolderPattern.h"
#include "mover/WantedName.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// On a link these flags together give ENOTDIR, not ELOOP, which is why OpenDestinationSubfolder
// looks again to tell the two apart.
constexpr int kNoLink = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Readable where it may be; only to work in where it may be entered and written but not read.
CFileDescriptor OpenFolderToWriteInAt(int parentFd, const std::string& name) {
    CFileDescriptor fd(Sys().openat(parentFd, name.c_str(), O_RDONLY | kNoLink, 0));
    if (!fd.IsOpen() && errno == EACCES)
        fd.Reset(Sys().openat(parentFd, name.c_str(), O_PATH | kNoLink, 0));
    return fd;
}

// A folder just made takes the source folder's mode and, for root, its owner and group; only
// when it is the one this mover made, which no other user could have put in its place.
void Mirror(int fd, const struct stat& like) {
    struct stat made;
    if (Sys().fstat(fd, &made) != 0 || made.st_uid != geteuid()) return;
    // Owner first, while the mode is still 0700, so that the wider mode opens the folder to the
    // new group, not the old.
    if (geteuid() == 0) Sys().fchown(fd, like.st_uid, like.st_gid);
    Sys().fchmod(fd, like.st_mode & 07777);
}

}  // namespace

// DT_UNKNOWN passes because the O_DIRECTORY open that follows settles whether the entry is a
// folder.
bool IsFolderToEnter(const CSettings& settings, const std::string& name, unsigned char type) {
    return (type == DT_DIR || type == DT_UNKNOWN) && name != "." && name != ".." &&
           !IsExcludedName(settings, name);
}

CFileDescriptor OpenSubfolderToList(int parentFd, const std::string& name, std::error_code& error) {
    CFileDescriptor fd(Sys().openat(parentFd, name.c_str(), O_RDONLY | kNoLink, 0));
    if (!fd.IsOpen()) error = LastError();
    return fd;
}

CFileDescriptor OpenFolderPathToList(int rootFd, const std::string& relative,
                                     std::error_code& error) {
    // Opening "." gives the walk a descriptor of its own, so rootFd is left to the caller.
    CFileDescriptor folder(Sys().openat(rootFd, ".", O_RDONLY | kNoLink, 0));
    if (!folder.IsOpen()) error = LastError();
    std::size_t start = 0;
    while (folder.IsOpen() && start < relative.size()) {
        // "a/b/" yields "a" (0 to 1), then "b" (2 to 3), and start 4 ends the loop; without the
        // last slash, min caps npos at the size.
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        folder = OpenSubfolderToList(folder.Get(), relative.substr(start, end - start), error);
        start = end + 1;
    }
    return folder;
}

CFileDescriptor OpenDestinationSubfolder(int parentFd, const std::string& name,
                                         const struct stat& like, std::error_code& error) {
    // Private until it is the mirror: nobody else may work in it in between.
    const bool made = Sys().mkdirat(parentFd, name.c_str(), 0700) == 0;
    // EEXIST also covers a folder another mover made first; made stays false, so its mode and
    // owner are left alone.
    if (!made && errno != EEXIST) {
        error = LastError();
        return CFileDescriptor();
    }
    CFileDescriptor fd = OpenFolderToWriteInAt(parentFd, name);
    if (!fd.IsOpen()) {
        // Saved before fstatat below can overwrite errno.
        error = LastError();
        struct stat found;
        if (error == std::errc::not_a_directory &&
            Sys().fstatat(parentFd, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(found.st_mode))
            error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return fd;
    }
    if (made) {
        Mirror(fd.Get(), like);
        if (!SyncFolder(parentFd, error)) return CFileDescriptor();
    }
    return fd;
}

std::string DateFolderOf(const std::string& pattern, std::time_t modified) {
    if (pattern.empty()) return "";
    std::tm local{};
    localtime_r(&modified, &local);
    return ExpandSubfolderPattern(pattern, local);
}

std::string ArrivalFolderOf(const std::string& dateFolder, const std::string& relative) {
    const std::string below = relative.empty() ? "" : relative.substr(0, relative.size() - 1);
    // The slash goes in only between two non-empty parts, since OpenDestinationPath takes no empty
    // part.
    return dateFolder.empty() || below.empty() ? dateFolder + below : dateFolder + "/" + below;
}

CFileDescriptor OpenDestinationPath(int rootFd, const std::string& relative,
                                    std::error_code& error) {
    CFileDescriptor folder;
    std::size_t start = 0;
    while (start < relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const int parentFd = folder.IsOpen() ? folder.Get() : rootFd;
        struct stat parent;
        // Each level is the model for the next: for "2026/03", a new 2026 mirrors rootFd's folder
        // and a new 03 mirrors 2026.
        if (Sys().fstat(parentFd, &parent) != 0) {
            error = LastError();
            return CFileDescriptor();
        }
        CFileDescriptor next =
            OpenDestinationSubfolder(parentFd, relative.substr(start, end - start), parent, error);
        if (!next.IsOpen()) return next;
        folder = std::move(next);
        start = end + 1;
    }
    return folder;
}
