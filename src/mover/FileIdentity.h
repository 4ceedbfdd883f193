#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>

// A file as its device and inode number tell it, for the memories kept of many files from one
// cycle to the next: a hash table finds one among a million without walking a tree through memory.
struct FileIdentity {
    dev_t device;
    ino_t inode;

    explicit FileIdentity(const struct stat& status)
        : device(status.st_dev), inode(status.st_ino) {}
    bool operator==(const FileIdentity&) const = default;

    struct Hash {
        std::size_t operator()(const FileIdentity& file) const noexcept {
            return std::hash<ino_t>()(file.inode) ^ (std::hash<dev_t>()(file.device) << 1);
        }
    };
};
