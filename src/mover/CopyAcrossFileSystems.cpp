#include "mover/CopyAcrossFileSystems.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mover/CSourceWatch.h"
#include "mover/CTempEntry.h"
#include "mover/CopyFileData.h"
#include "mover/JoinPath.h"
#include "platform/SyncFolder.h"
#include "platform/SysCalls.h"

namespace {

// The owner first, since a change of owner clears the set-user-ID and set-group-ID bits; the
// times last, since writing the data moved them.
int CopyAttributes(const std::string& path, const struct stat& status) {
    const char* copy = path.c_str();
    if (geteuid() == 0 &&
        Sys().fchownat(AT_FDCWD, copy, status.st_uid, status.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (!S_ISLNK(status.st_mode) && Sys().fchmodat(AT_FDCWD, copy, status.st_mode & 07777, 0) != 0)
        return 0;
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    return Sys().utimensat(AT_FDCWD, copy, times, AT_SYMLINK_NOFOLLOW) == 0;
}

int CopyRegularFile(CTempEntry& copy, const CSourceWatch& watch) {
    const int fd = copy.CreateFile();
    return fd >= 0 && CopyFileData(watch.GetDescriptor(), fd, watch) &&
           CopyAttributes(copy.GetPath(), watch.GetStatus()) && Sys().fsync(fd) == 0;
}

// A link is copied as the link itself, never the file it leads to; the sync of the folder
// makes it durable.
int CopySymlink(CTempEntry& copy, const std::string& from, const CSourceWatch& watch) {
    char target[PATH_MAX];
    const ssize_t length = Sys().readlink(from.c_str(), target, sizeof target);
    if (length < 0 || std::size_t(length) >= sizeof target) return 0;
    return copy.CreateSymlink(std::string(target, std::size_t(length))) &&
           CopyAttributes(copy.GetPath(), watch.GetStatus());
}

// FIFOs, sockets and devices are never opened, so never copied.
int MakeCopy(CTempEntry& copy, const std::string& from, const CSourceWatch& watch) {
    const mode_t mode = watch.GetStatus().st_mode;
    if (S_ISREG(mode)) return CopyRegularFile(copy, watch);
    if (S_ISLNK(mode)) return CopySymlink(copy, from, watch);
    return 0;
}

}  // namespace

int CopyAcrossFileSystems(const CSourceWatch& watch, const std::string& sourceFolder,
                          const std::string& destinationFolder, const std::string& name) {
    const std::string from = JoinPath(sourceFolder, name);
    CTempEntry copy(destinationFolder);
    if (!MakeCopy(copy, from, watch) || !watch.Unchanged()) return 0;
    if (!copy.Commit(JoinPath(destinationFolder, name)) || !SyncFolder(destinationFolder)) return 0;
    // From here on the copy stays: the source is deleted only while it is still the file copied.
    if (!watch.Unchanged() || Sys().unlink(from.c_str()) != 0) return 0;
    SyncFolder(sourceFolder);
    return 1;
}
