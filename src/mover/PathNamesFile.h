#pragma once

#include <sys/stat.h>

#include <string>

// Whether path, not followed should it be a link, names the very file that status describes:
// the same device and inode, as a file reached by another name or another mount has.
bool PathNamesFile(const std::string& path, const struct stat& status);
