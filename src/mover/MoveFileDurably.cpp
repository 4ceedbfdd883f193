#include "mover/MoveFileDurably.h"

#include <errno.h>
#include <stdio.h>

#include "mover/ArrivalName.h"
#include "mover/CSourceWatch.h"
#include "mover/CopyAcrossFileSystems.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

// A rename within one file system replaces the destination atomically and survives a power cut
// whole, so it needs no sync of its own: the caller syncs both folders once after many moves.
// Being atomic, it cannot be caught half done by a writer: a lease only has to tell whether a
// writer holds the file open when the move begins. Without a lease, the file is looked at once
// more just before it goes, for a writer that paused longer than the settle time. A writer whose
// opening found the file under its old name waits on the lease and breaks it: the file goes back
// then, unless its name was taken meanwhile.
int MoveFileDurably(const CSourceWatch& watch, int destinationFd, const CStopSignal& stop,
                    OnConflict onConflict, std::string& arrivedAs) {
    if (destinationFd < 0) return 0;
    if (!watch.IsLeased() && !watch.Unchanged()) return 0;
    const auto rename = [&](const std::string& target, bool replace) {
        return RenameEntry(watch.GetFolder(), watch.GetName(), destinationFd, target, replace);
    };
    if (PlaceUnderArrivalName(watch.GetName(), onConflict, rename, arrivedAs))
        return watch.LeaseUnbroken() ||
               !RenameEntry(destinationFd, arrivedAs, watch.GetFolder(), watch.GetName(), false);
    if (errno != EXDEV) return 0;
    // A file copied onto itself and then deleted would be lost: it stays, as in a rename.
    arrivedAs = watch.GetName();
    if (NameIsFile(destinationFd, arrivedAs, watch.GetStatus())) return 1;
    return CopyAcrossFileSystems(watch, destinationFd, stop, onConflict, arrivedAs);
}
