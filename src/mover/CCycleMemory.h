#pragma once

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

#include "mover/CConflictNotices.h"
#include "mover/CSettling.h"

// What the mover keeps from one cycle to the next, so that a problem that lasts is said once,
// not at every cycle, and a file whose change time proves nothing can be watched settle.
struct CCycleMemory {
    CConflictNotices conflictNotices;
    CSettling settling;
    // Entries already said to be of a kind that never moves: (device, inode).
    std::set<std::pair<dev_t, ino_t>> unmovableReported;
    // The file systems the folders were on at the first cycle that reached them; 0: not yet.
    dev_t sourceDevice = 0;
    dev_t destinationDevice = 0;
    bool deviceChangeReported = false;
    bool journalRefusalReported = false;
};
