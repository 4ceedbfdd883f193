/*
 * Turns the step and error code of a failed move into one line of text, and tells a full
 * destination from other failures. FailureReason looks the step up in Describe, which gives the
 * words in brackets and a fallback sentence, then puts either that sentence or the system's
 * message in front. FolderReason builds the same shape from a bare error code. DestinationFull
 * reads the same failure but gives a yes or no. No state is kept between calls.
 */
#include "mover/FailureReason.h"

#include <errno.h>

namespace {

// Both pointers lead to string literals, so a StepText can be copied and returned freely.
struct StepText {
    const char* step;
    // What is said where the system gave no error, or where its error would mislead.
    const char* seen;
};

StepText Describe(MoveStep step) {
    switch (step) {
        case MoveStep::kNone:
            return {"moving the file", "The move failed"};
        case MoveStep::kOpenSource:
            return {"opening the file", "The file could not be opened"};
        case MoveStep::kSourceBusy:
            return {"opening the file", "Another program has the file open for writing"};
        case MoveStep::kSourceChanged:
            return {"checking the file", "The file changed while it was being moved"};
        case MoveStep::kNotMovable:
            return {"checking the file", "The file may not be moved from this folder"};
        case MoveStep::kDestination:
            return {"opening the destination folder", "The destination folder cannot be used"};
        case MoveStep::kCreateCopy:
            return {"creating the copy", "The copy could not be created"};
        case MoveStep::kCopyData:
            return {"writing the copy", "The copy could not be written"};
        case MoveStep::kCopyAttributes:
            return {"giving the copy its owner, permissions and times",
                    "The copy could not be given its owner, permissions and times"};
        case MoveStep::kSyncCopy:
            return {"saving the copy to disk", "The copy could not be saved to disk"};
        case MoveStep::kNameCopy:
            return {"giving the copy its name", "The copy could not be given its name"};
        case MoveStep::kRename:
            return {"renaming the file into the destination", "The rename failed"};
        case MoveStep::kDeleteSource:
            return {"deleting the file from the source", "The file could not be deleted"};
        case MoveStep::kRecheckSource:
            return {"looking at the file again before deleting it",
                    "The file could not be looked at again"};
        case MoveStep::kSourceMovedAway:
            return {"deleting the file from the source", "The file was moved elsewhere meanwhile"};
        case MoveStep::kStopped:
            return {"moving the file", "The move was abandoned at shutdown"};
    }
    // Reached only by a value that no case matches; without a default, compilers can still warn
    // about an unhandled step.
    return {"moving the file", "The move failed"};
}

// Steps whose error code is a means of the mover's, not the system's reason.
bool SeenRatherThanError(MoveStep step) {
    return step == MoveStep::kSourceBusy || step == MoveStep::kSourceChanged ||
           step == MoveStep::kSourceMovedAway || step == MoveStep::kStopped;
}

}  // namespace

std::string FailureReason(const MoveFailure& failure) {
    const StepText text = Describe(failure.step);
    // kStopped with error 0 gives "The move was abandoned at shutdown (moving the file)";
    // kSourceBusy keeps its own sentence even when an error is set.
    const std::string why = !failure.error || SeenRatherThanError(failure.step)
                                ? std::string(text.seen)
                                : failure.error.message();
    return why + " (" + text.step + ")";
}

std::string FolderReason(const std::error_code& error, const char* step) {
    return (error ? error.message() : std::string("The folder cannot be used")) + " (" + step + ")";
}

bool DestinationFull(const MoveFailure& failure) {
    // This range follows the order in which MoveStep declares its values, so moving or inserting a
    // step there can change the answer here.
    const bool inDestination =
        failure.step >= MoveStep::kDestination && failure.step <= MoveStep::kRename;
    // std::errc has no value for an exceeded quota, hence the code built from EDQUOT.
    return inDestination && (failure.error == std::errc::no_space_on_device ||
                             failure.error == std::error_code(EDQUOT, std::generic_category()));
}
