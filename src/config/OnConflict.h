#pragma once

// What a move does when the destination already has the file's name; the key's words follow
// the order of the values.
enum class OnConflict {
    kReplace,  // the file replaces it, atomically
    kSkip,     // the file stays in the source
    kRename,   // the file arrives as "name (1).ext", "name (2).ext"..., never replacing anything
    kNewer,    // the file replaces it only when its modification time is later; else as kSkip
};
