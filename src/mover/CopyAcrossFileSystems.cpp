#include "mover/CopyAcrossFileSystems.h"

#include <limits.h>
#include <sys/stat.h>

#include "mover/ArrivalName.h"
#include "mover/CMoveRecord.h"
#include "mover/CSourceWatch.h"
#include "mover/CTempEntry.h"
#include "mover/CopyFileData.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

int CopyRegularFile(CTempEntry& copy, const CSourceWatch& watch, const CStopSignal& stop) {
    const int fd = copy.CreateFile();
    return fd >= 0 && CopyFileData(watch.GetDescriptor(), fd, watch, stop) &&
           copy.CopyAttributes(watch.GetStatus(), watch.GetDescriptor()) && Sys().fsync(fd) == 0;
}

// A link is copied as the link itself, never the file it leads to; the sync of the folder
// makes it durable.
int CopySymlink(CTempEntry& copy, const CSourceWatch& watch) {
    char target[PATH_MAX];
    const ssize_t length =
        Sys().readlinkat(watch.GetFolder(), watch.GetName().c_str(), target, sizeof target);
    if (length < 0 || std::size_t(length) >= sizeof target) return 0;
    return copy.CreateSymlink(std::string(target, std::size_t(length))) &&
           copy.CopyAttributes(watch.GetStatus(), -1);
}

// FIFOs, sockets and devices are never opened, so never copied.
int MakeCopy(CTempEntry& copy, const CSourceWatch& watch, const CStopSignal& stop) {
    const mode_t mode = watch.GetStatus().st_mode;
    if (S_ISREG(mode)) return CopyRegularFile(copy, watch, stop);
    if (S_ISLNK(mode)) return CopySymlink(copy, watch);
    return 0;
}

// A file never replaces a folder: a copy made for that name would only be thrown away, at every
// cycle, however large the file.
bool FolderHasTheName(int destinationFd, const std::string& name, OnConflict onConflict) {
    struct stat existing;
    return onConflict != OnConflict::kRename &&
           Sys().fstatat(destinationFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(existing.st_mode);
}

}  // namespace

int CopyAcrossFileSystems(const CSourceWatch& watch, int destinationFd, const CStopSignal& stop,
                          OnConflict onConflict, std::string& arrivedAs) {
    if (!watch.CanRemove() || FolderHasTheName(destinationFd, watch.GetName(), onConflict))
        return 0;
    CTempEntry copy(destinationFd);
    if (!MakeCopy(copy, watch, stop) || !watch.Unchanged()) return 0;
    // A destination file saved while the copy was made may be newer by now.
    if (DestinationKeepsItsFile(onConflict, watch.GetName(), watch.GetStatus(), destinationFd))
        return 0;
    // Until the source is gone, the record lets a later cycle finish the move should this mover
    // be killed, rather than deliver the file again.
    CMoveRecord record(watch, destinationFd, copy.GetStatus());
    const auto commit = [&](const std::string& name, bool replace) {
        record.Name(name);
        return copy.Commit(name, replace);
    };
    if (!PlaceUnderArrivalName(watch.GetName(), onConflict, commit, arrivedAs) ||
        !SyncFolder(destinationFd))
        return 0;
    // From here on the copy stays: the source is deleted only while it is still the file copied.
    if (!watch.Remove()) return 0;
    SyncFolder(watch.GetFolder());
    return 1;
}
