#include "mover/ArrivalName.h"

#include <errno.h>
#include <fcntl.h>

#include "platform/SysCalls.h"

namespace {

// Enough for any folder a person keeps; a name taken that often is a sign of something else.
constexpr int kRenameAttempts = 10000;

}  // namespace

namespace {

// name with the tag before its extension: "name (tag).ext".
std::string Tagged(const std::string& name, const std::string& tag) {
    const std::size_t dot = name.rfind('.');
    const std::size_t split = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, split) + " (" + tag + ")" + name.substr(split);
}

}  // namespace

std::string ArrivalName(const std::string& name, int attempt) {
    return attempt == 0 ? name : Tagged(name, std::to_string(attempt));
}

std::string RecoveredName(const std::string& name, int attempt) {
    if (attempt == 0) return name;
    return Tagged(name, attempt == 1 ? "recovered" : "recovered " + std::to_string(attempt));
}

bool DestinationKeepsItsFile(OnConflict onConflict, const std::string& name,
                             const struct stat& source, int destinationFd) {
    if (onConflict != OnConflict::kSkip && onConflict != OnConflict::kNewer) return false;
    struct stat existing;
    if (destinationFd < 0 ||
        Sys().fstatat(destinationFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const struct timespec& ours = source.st_mtim;
    const struct timespec& theirs = existing.st_mtim;
    return onConflict == OnConflict::kSkip || ours.tv_sec < theirs.tv_sec ||
           (ours.tv_sec == theirs.tv_sec && ours.tv_nsec <= theirs.tv_nsec);
}

int PlaceUnderArrivalName(const std::string& name, OnConflict onConflict,
                          const std::function<int(const std::string& name, bool replace)>& place,
                          std::string& arrivedAs) {
    const bool replace = onConflict == OnConflict::kReplace || onConflict == OnConflict::kNewer;
    const int attempts = onConflict == OnConflict::kRename ? kRenameAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        arrivedAs = ArrivalName(name, attempt);
        if (place(arrivedAs, replace)) return 1;
        if (errno != EEXIST) return 0;
    }
    return 0;
}
