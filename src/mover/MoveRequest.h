#pragma once

#include <string>

#include "config/OnConflict.h"

class CStopSignal;
class ICopyProgress;

// What a move of one claimed entry is asked to do, besides the entry itself: the folder to move
// it into, what may stop it, who follows a copy, and what becomes of a name already taken there.
struct MoveRequest {
    int destinationFd = -1;             // the destination folder; -1: none, every move fails
    const CStopSignal& stop;            // a stop abandons a copy in progress
    ICopyProgress* progress = nullptr;  // follows a copy, when given
    OnConflict onConflict = OnConflict::kReplace;
    std::string folder;  // the sources' folder under the job's source ("a/b/"; empty: the source)
};
