#include "mover/ArrivalName.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>

#include <algorithm>

#include "platform/SysCalls.h"

namespace {

// Enough for any folder a person keeps; a name taken that often is a sign of something else.
constexpr int kRenameAttempts = 10000;
// The longest sequence of UTF-8 continuation bytes that can follow a character's first byte.
constexpr std::size_t kMaxContinuation = 3;

// length, or less so that a name cut there does not end within a UTF-8 character. Names need
// not be UTF-8: a cut is moved back over continuation bytes only as far as one character reaches.
std::size_t CharacterBoundary(const std::string& name, std::size_t length) {
    std::size_t cut = length;
    while (cut > 0 && cut < name.size() && length - cut < kMaxContinuation &&
           (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// name with the tag before its extension, "name (tag).ext", kept within NAME_MAX bytes by
// shortening the stem, never within a UTF-8 character. An extension that leaves no room for the
// stem is shortened with it.
std::string Tagged(const std::string& name, const std::string& tag) {
    const std::string inserted = " (" + tag + ")";
    const std::size_t dot = name.rfind('.');
    std::size_t split = dot == std::string::npos || dot == 0 ? name.size() : dot;
    if (name.size() - split + inserted.size() >= NAME_MAX) split = name.size();
    const std::size_t room = NAME_MAX - inserted.size() - (name.size() - split);
    return name.substr(0, CharacterBoundary(name, std::min(split, room))) + inserted +
           name.substr(split);
}

}  // namespace

std::string ArrivalName(const std::string& name, int attempt) {
    return attempt == 0 ? name : Tagged(name, std::to_string(attempt));
}

std::string RecoveredName(const std::string& name, int attempt) {
    if (attempt == 0) return name;
    return Tagged(name, attempt == 1 ? "recovered" : "recovered " + std::to_string(attempt));
}

bool FindFreeArrivalName(int destinationFd, const std::string& name, std::string& freeName,
                         std::error_code& error) {
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
        const std::string candidate = ArrivalName(name, attempt);
        struct stat taken;
        if (Sys().fstatat(destinationFd, candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT) {
            error.assign(errno, std::generic_category());
            return false;
        }
        freeName = candidate;
        error.clear();
        return true;
    }
    error = std::make_error_code(std::errc::file_exists);
    return false;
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

bool PlaceUnderArrivalName(const std::string& name, OnConflict onConflict,
                           const PlaceFunction& place, std::string& arrivedAs,
                           std::error_code& error) {
    const bool replace = onConflict == OnConflict::kReplace || onConflict == OnConflict::kNewer;
    const int attempts = onConflict == OnConflict::kRename ? kRenameAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        arrivedAs = ArrivalName(name, attempt);
        if (place(arrivedAs, replace, error)) return true;
        if (error != std::errc::file_exists) return false;
    }
    return false;
}
