#pragma once

#include <sys/stat.h>

#include <string>

#include "mover/CFileNotices.h"
#include "mover/CHeldBack.h"
#include "mover/CProblemNotices.h"
#include "mover/CSettling.h"

// What the mover keeps from one cycle to the next, so that a problem that lasts is said once,
// not at every cycle, and a file whose change time proves nothing can be watched settle.
struct CCycleMemory {
    CFileNotices conflictNotices;
    // Entries said to be of a kind that never moves, or unsafe to move.
    CFileNotices unmovableNotices;
    CSettling settling;
    // The problems of folders and moves told at the cycles before.
    CProblemNotices problems;
    // Files passed over while they keep changing, and since when.
    CHeldBack heldBack;
    // The file systems the folders were on at the first cycle that reached them by their present
    // paths; 0: not yet.
    dev_t sourceDevice = 0;
    dev_t destinationDevice = 0;
    bool deviceChangeReported = false;
    bool journalRefusalReported = false;
};
