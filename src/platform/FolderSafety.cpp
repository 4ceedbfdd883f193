#include "platform/FolderSafety.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/Files.h"

namespace {

// "/", "/a", "/a/b" for the resolved path "/a/b".
std::vector<std::string> FoldersFromRoot(const std::string& resolved) {
    std::vector<std::string> folders{"/"};
    for (std::size_t slash = resolved.find('/', 1); slash != std::string::npos;
         slash = resolved.find('/', slash + 1))
        folders.push_back(resolved.substr(0, slash));
    if (resolved.size() > 1) folders.push_back(resolved);
    return folders;
}

bool WritableByOthers(const struct stat& status) {
    return (status.st_mode & S_IWOTH) || ((status.st_mode & S_IWGRP) && status.st_gid != 0);
}

bool OwnedByAnotherUser(const struct stat& status) {
    return status.st_uid != 0 && status.st_uid != geteuid();
}

// The owner of a folder may rename or replace anything in it, whatever its mode: that matters for
// the folders above the path, not for the path's own folder, whose entries the mover opens
// without following links anyway.
bool OthersMayChange(const struct stat& status, bool above) {
    if (!S_ISDIR(status.st_mode)) return false;
    if (above && OwnedByAnotherUser(status)) return true;
    return WritableByOthers(status) && !(status.st_mode & S_ISVTX);
}

// The sticky bit protects what is there, not a name that is free: whoever comes first may make
// the missing folder, or a symlink in its place.
bool OthersMayCreateIn(const std::string& folder) {
    struct stat status;
    return stat(folder.c_str(), &status) == 0 &&
           (OwnedByAnotherUser(status) || WritableByOthers(status));
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> FoldersOthersMayChange(const std::string& path) {
    std::string existing = path;
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(existing.c_str(), nullptr),
                                                         &std::free);
    while (!resolved && existing != "/" && !existing.empty()) {
        existing = Parent(existing);
        resolved.reset(realpath(existing.c_str(), nullptr));
    }
    std::vector<std::string> changeable;
    if (!resolved) return changeable;
    const bool missing = existing != path;
    const std::vector<std::string> folders = FoldersFromRoot(resolved.get());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        struct stat status;
        const bool above = missing || i + 1 < folders.size();
        if (stat(folders[i].c_str(), &status) == 0 && OthersMayChange(status, above))
            changeable.push_back(folders[i]);
    }
    if (missing && OthersMayCreateIn(resolved.get())) changeable.push_back(path);
    return changeable;
}

bool SameFolder(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           S_ISDIR(first.st_mode) && SameFile(first, second);
}
