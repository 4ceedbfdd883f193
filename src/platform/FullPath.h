#pragma once

#include <string>

// Makes path absolute as the kernel would open it: its folder part resolved with realpath
// (symlinks followed, "." and ".." taken after them), the file name kept as given. A folder
// part that does not exist is made absolute by text alone ("." and ".." folded, repeated "/"
// too). False when the current directory is unknown or the result would not fit in PATH_MAX bytes
// with its terminator.
bool GetFullPath(const std::string& path, std::string& fullPath);
