#pragma once

#include <string>
#include <utility>
#include <vector>

class CClaimedSource;
class CFolderPair;
class CMoveJournal;

// Sources put back under another name than their own, as (name, new name).
using PutBackList = std::vector<std::pair<std::string, std::string>>;

// What recovery has to tell.
struct RecoveryNotes {
    PutBackList putBack;
    // The source names of records that were discarded, since their names lead out of the
    // folders.
    std::vector<std::string> discarded;
};

// Finishes or undoes what killed movers left in the journal for the source folder of folders,
// the cycle's or a subfolder of it; the cycle's own folders also take the records of every
// subfolder, reached by the folder each record names, walked this time or not:
// a copy under a private name is removed; a copy given its name is proven to be the copy, and
// its source, unchanged, deleted; a source parked under a private name goes back to a visible
// name. Nothing outside the two folders is touched: records of other source or destination
// folders are left to their own movers.
// dateFolderPattern is DestinationSubfolder's: a record's destination is the date folder of the
// source's recorded modification time.
void RecoverJournal(const CMoveJournal& journal, CFolderPair& folders,
                    const std::string& dateFolderPattern, RecoveryNotes& notes);

enum class LeftMove {
    kDelivered,         // the source is gone, delivered by the mover that was killed
    kUndone,            // the source is to be moved afresh
    kOtherDestination,  // the move was into another folder, left to the mover of that folder
};

// The same for the record that source holds, left by a mover killed while moving that very
// source, as the first step of moving it again into the folder destinationFd.
LeftMove RecoverLeft(CClaimedSource& source, int destinationFd, RecoveryNotes& notes);
