#include "mover/MoveFileDurably.h"

#include <errno.h>
#include <sys/stat.h>

#include "mover/CSourceWatch.h"
#include "mover/CopyAcrossFileSystems.h"
#include "mover/JoinPath.h"
#include "mover/PathNamesFile.h"
#include "platform/SysCalls.h"

// A rename within one file system replaces the destination atomically and survives a power cut
// whole, so it needs no sync of its own: the caller syncs both folders once after many moves.
// Being atomic, it cannot be caught half done by a writer; the lease only has to tell whether
// a writer holds the file open when the move begins.
int MoveFileDurably(const std::string& sourceFolder, const std::string& destinationFolder,
                    const std::string& name) {
    const std::string from = JoinPath(sourceFolder, name);
    const std::string to = JoinPath(destinationFolder, name);
    struct stat status;
    if (Sys().lstat(from.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return 0;
    CSourceWatch watch;
    if (!watch.Begin(from, status)) return 0;
    if (Sys().rename(from.c_str(), to.c_str()) == 0) return 1;
    if (errno != EXDEV) return 0;
    // A file copied onto itself and then deleted would be lost: it stays, as in a rename.
    if (PathNamesFile(to, watch.GetStatus())) return 1;
    return CopyAcrossFileSystems(watch, sourceFolder, destinationFolder, name);
}
