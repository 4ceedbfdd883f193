#include "mover/MoveFileDurably.h"

#include <errno.h>

#include "mover/ArrivalName.h"
#include "mover/CClaimedSource.h"
#include "mover/CCopyBatch.h"
#include "platform/Files.h"

// A rename within one file system replaces the destination atomically and survives a power cut
// whole, so it needs no sync of its own: the caller syncs both folders once after many moves.
// Being atomic, it cannot be caught half done by a writer: a lease only has to tell whether a
// writer holds the file open when the move begins. Without a lease, the file is looked at once
// more just before it goes, for a writer that paused longer than the settle time. A writer whose
// opening found the file under its old name waits on the lease and breaks it: the file goes back
// then, unless its name was taken meanwhile.
bool MoveFileDurably(CClaimedSource& source, const MoveRequest& request, MoveArrival& arrival,
                     MoveFailure& failure) {
    const int destinationFd = request.destinationFd;
    if (destinationFd < 0) return failure.Set(MoveStep::kDestination, ENOENT);
    if (!source.IsGuardedByLease() && !source.IsUnchanged())
        return failure.Set(MoveStep::kSourceChanged, 0);
    const auto rename = [&](const std::string& target, bool replace, std::error_code& error) {
        return RenameEntry(source.GetFolder(), source.GetName(), destinationFd, target, replace,
                           error);
    };
    std::error_code error;
    if (PlaceUnderArrivalName(source.GetName(), request.onConflict, rename, arrival.name, error)) {
        if (source.LeaseUnbroken() || !RenameEntry(destinationFd, arrival.name, source.GetFolder(),
                                                   source.GetName(), false, error))
            return true;
        return failure.Set(MoveStep::kSourceBusy, EAGAIN);
    }
    if (error != std::errc::cross_device_link) return failure.Set(MoveStep::kRename, error);
    // A file copied onto itself and then deleted would be lost: it stays, as in a rename.
    arrival.name = source.GetName();
    if (NameIsFile(destinationFd, arrival.name, source.GetStatus())) return true;
    return CopyAcrossFileSystems(source, request, arrival, failure);
}
