#pragma once

#include <errno.h>

#include <string>
#include <system_error>

// The step of a move that failed, so that a failure can be told apart from another that reads
// the same in the cycle's events: a writer holding the file, a full disk, an I/O error.
enum class MoveStep {
    kNone,
    kOpenSource,     // the source could not be opened or looked at
    kSourceBusy,     // a writer holds the source open
    kSourceChanged,  // the source changed, or its name leads elsewhere now
    kNotMovable,     // an entry of a kind that never moves, or that may not be deleted here
    // From here to kRename, the steps that act on the destination.
    kDestination,      // the destination folder cannot be used
    kCreateCopy,       // the copy could not be created
    kCopyData,         // reading the source or writing the copy failed
    kCopyAttributes,   // owner, permissions or times could not be given to the copy
    kSyncCopy,         // the copy could not be made durable
    kNameCopy,         // the copy could not be given its name
    kRename,           // the rename within one file system failed
    kDeleteSource,     // the source could not be deleted after its delivery
    kRecheckSource,    // the source could not be looked at again before its deletion
    kSourceMovedAway,  // the source was moved elsewhere meanwhile, by another mover say
    kStopped,          // a stop was requested: the move was abandoned
};

// Where a file arrived, and what of it the destination would not take.
struct MoveArrival {
    std::string name;               // the file's name in the destination
    bool setIdBitsRefused = false;  // the system refused the copy its set-user/group-ID bits
};

// Which step failed and the system's reason; error is empty where the system gave none.
struct MoveFailure {
    MoveStep step = MoveStep::kNone;
    std::error_code error;

    // Records the step with the reason errno holds now, or with the error given, and returns
    // false, so that a failing step reads `return failure.Set(...)`.
    bool Set(MoveStep failed, int code = errno) {
        return Set(failed,
                   code ? std::error_code(code, std::generic_category()) : std::error_code());
    }
    bool Set(MoveStep failed, std::error_code reason) {
        step = failed;
        error = reason;
        return false;
    }
};
