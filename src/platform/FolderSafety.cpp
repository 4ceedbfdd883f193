#include "platform/FolderSafety.h"

#include <sys/stat.h>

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

bool OthersMayChange(const struct stat& status) {
    if (!S_ISDIR(status.st_mode) || (status.st_mode & S_ISVTX)) return false;
    return (status.st_mode & S_IWOTH) || ((status.st_mode & S_IWGRP) && status.st_gid != 0);
}

}  // namespace

std::vector<std::string> FoldersOthersMayChange(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                               &std::free);
    std::vector<std::string> changeable;
    if (!resolved) return changeable;
    for (std::string& folder : FoldersFromRoot(resolved.get())) {
        struct stat status;
        if (stat(folder.c_str(), &status) == 0 && OthersMayChange(status))
            changeable.push_back(std::move(folder));
    }
    return changeable;
}

int SameFolder(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           S_ISDIR(first.st_mode) && SameFile(first, second);
}
